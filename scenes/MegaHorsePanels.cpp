// Builds gift boxes, mega horses and the collection screen.
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

void BuildMegaHorsePanels(BuildContext&) {}

}  // namespace paddock::scenes
