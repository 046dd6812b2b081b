// A timed boost offered on the main screen.
#pragma once

#include "core/Engine.h"

namespace paddock {

class BootTime_Managment : public Component {
 public:
  // All horses fast while set. Process-wide; cleared when the game scene starts.
  static inline bool IsActive = {};
};

}  // namespace paddock
