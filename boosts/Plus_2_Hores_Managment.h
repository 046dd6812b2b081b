// The two-horses boost: two temporary horses join every unlocked track.
#pragma once

#include "boosts/TimedBoost.h"

namespace paddock {

class Plus_2_Hores_Managment : public TimedBoost {
 public:
  // Seconds left of the two-extra-horses boost; temporary horses lap on while it is above 0.
  // Process-wide; cleared when the game scene starts. The offer counts down on it too, so
  // temporary horses still on a track keep lapping while a new offer runs.
  static inline float TimerCounter = {};
  bool IsActive = false;

  GameObject* ConfirmationPanel() const override;

 protected:
  bool& Active() override { return IsActive; }
  float& Counter() override { return TimerCounter; }
  bool EndClearsFlag() const override { return false; }
  void OnBoostStarted() override;
};

}  // namespace paddock
