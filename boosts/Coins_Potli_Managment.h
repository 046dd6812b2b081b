// A coin bag of the game scene. It falls, and the first thing it hits opens it: a
// white-eagle bag shows the investment panel as it stands, any other pays a bonus with a
// floating label just above the bag. A bag that falls off the world pays nothing.
//
// The scene places the bags on their tracks hidden: a bag waits there until something the
// player earned lets it fall (the track bought, the welcome back after an hour away), so
// that closing and opening the game never drops one.
#pragma once

#include "core/Engine.h"

namespace paddock {

class MapManagment;

class Coins_Potli_Managment : public Component {
 public:
  static constexpr float kLostBelowHeight = -100;
  static constexpr float kLabelRise = 2;

  bool IsWhiteEgaleCoinsBag = false;

  void Update() override;
  void OnCollisionEnter(Collision& collision) override;

  // Lets the first bag still waiting on `track` fall. False when none waits there.
  static bool DropWaitingBag(MapManagment& track);

 private:
  bool opened_ = false;
};

}  // namespace paddock
