// A coin bag of the game scene. It falls, and the first thing it hits opens it: a
// white-eagle bag shows the investment panel as it stands, any other pays a bonus with a
// floating label just above the bag. A bag that falls off the world pays nothing.
#pragma once

#include "core/Engine.h"

namespace paddock {

class Coins_Potli_Managment : public Component {
 public:
  static constexpr float kLostBelowHeight = -100;
  static constexpr float kLabelRise = 2;

  bool IsWhiteEgaleCoinsBag = false;

  void Update() override;
  void OnCollisionEnter(Collision& collision) override;

 private:
  bool opened_ = false;
};

}  // namespace paddock
