/*
 * Shows at most one of the camera rig's first five children by switching each on or off, and
 * stores the chosen index after every change of view.
 */
#include "race/CameraManagment.h"

namespace paddock {

void CameraManagment::ShowOnly(int view) {
  GameObject* rig = gameObject();
  const int n = std::min(kViewCount, static_cast<int>(rig->children().size()));
  for (int i = 0; i < n; ++i) rig->GetChild(i)->SetActive(i == view);
}

void CameraManagment::OnEnable() { ShowOnly(CameraView()); }

void CameraManagment::ChangeCamera_btn() {
  const int current = CameraView();
  const int next = current >= 0 && current < kViewCount - 1 ? current + 1 : 0;
  ShowOnly(next);
  CameraView() = next;
}

}  // namespace paddock
