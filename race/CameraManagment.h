// The camera views of a track: five children of the track's camera rig, one shown at a
// time. The selected view is stored once for all tracks, so another track opens in the
// same view.
#pragma once

#include "core/Engine.h"
#include "core/PrefKeys.h"

namespace paddock {

class CameraManagment : public Component {
 public:
  static constexpr int kViewCount = 5;

  static IntPref CameraView() { return keys::CameraView(); }

  // Shows the stored view; a stored value outside 0..4 shows none until the next press.
  void OnEnable() override;
  // Next view: 0 -> 1 -> 2 -> 3 -> 4 -> 0, and any other value -> 0.
  void ChangeCamera_btn();

 private:
  void ShowOnly(int view);
};

}  // namespace paddock
