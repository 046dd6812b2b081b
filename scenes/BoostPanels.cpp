// Builds the boost offers and their panels, welcome back, bonus coins.
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

void BuildBoostPanels(BuildContext&) {}

}  // namespace paddock::scenes
