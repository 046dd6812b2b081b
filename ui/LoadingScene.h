// The loading screen: a bar that fills by chance while the ad manager starts, then the
// game scene. The bar is paced by its own ticks, not by any real loading.
#pragma once

#include "core/Engine.h"

namespace paddock {

class LoadingScene : public Component {
 public:
  LoadingScene();

  Slider* ProgressBar = nullptr;
  Text* Ver_txt = nullptr;

  void Start() override;
  // One tick: the bar rises, the game scene loads once the ad manager has been started,
  // and the next tick comes 1 or 2 s later.
  void Load_Fake_Loading();

  static constexpr int kGameSceneIndex = 1;
};

}  // namespace paddock
