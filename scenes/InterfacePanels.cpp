// Builds the player level-up, track buying, settings and notices.
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

void BuildInterfacePanels(BuildContext&) {}

}  // namespace paddock::scenes
