// The main screen's camera button.
#include "ui/UiManager.h"

namespace paddock {

void UiManager::CameraAngleChange() {}

}  // namespace paddock
