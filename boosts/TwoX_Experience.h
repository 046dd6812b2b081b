// A timed boost offered on the main screen.
#pragma once

#include "core/Engine.h"

namespace paddock {

class TwoX_Experience : public Component {
 public:
  // Double level progress while set. Process-wide; cleared when the game scene starts.
  static inline bool IsActive = {};
};

}  // namespace paddock
