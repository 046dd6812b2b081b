// The boost-time boost: every horse runs fast while it lasts.
#pragma once

#include "boosts/TimedBoost.h"

namespace paddock {

class BootTime_Managment : public TimedBoost {
 public:
  // All horses fast while set. Process-wide; cleared when the game scene starts.
  static inline bool IsActive = {};
  float TimerCounter = 0;

  GameObject* ConfirmationPanel() const override;

 protected:
  bool& Active() override { return IsActive; }
  float& Counter() override { return TimerCounter; }
};

}  // namespace paddock
