// The double-experience boost: each finish on the current track counts twice toward the
// player's level while it lasts.
#pragma once

#include "boosts/TimedBoost.h"

namespace paddock {

class TwoX_Experience : public TimedBoost {
 public:
  // Double level progress while set. Process-wide; cleared when the game scene starts.
  static inline bool IsActive = {};
  float TimerCounter = 0;

  GameObject* ConfirmationPanel() const override;

 protected:
  bool& Active() override { return IsActive; }
  float& Counter() override { return TimerCounter; }
};

}  // namespace paddock
