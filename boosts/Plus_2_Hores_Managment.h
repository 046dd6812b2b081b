// A timed boost offered on the main screen.
#pragma once

#include "core/Engine.h"

namespace paddock {

class Plus_2_Hores_Managment : public Component {
 public:
  // Seconds left of the two-extra-horses boost; temporary horses lap on while it is above 0. Process-wide; cleared when the game scene starts.
  static inline float TimerCounter = {};
};

}  // namespace paddock
