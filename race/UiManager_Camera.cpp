// The main screen's camera button.
#include "core/GameManager.h"
#include "race/CameraManagment.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

// Does nothing unless a track is current, it has a camera, and that camera carries the component
// that switches views.
void UiManager::CameraAngleChange() {
  MapManagment* track = GameManager::inst ? GameManager::inst->CurrantMap : nullptr;
  if (!track || !track->Camera) return;
  if (auto* views = track->Camera->GetComponent<CameraManagment>()) views->ChangeCamera_btn();
}

}  // namespace paddock
