// Builds the ad manager and the video overlay.
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

void BuildAdsObjects(BuildContext&) {}

}  // namespace paddock::scenes
