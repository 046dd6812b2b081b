// Runs the game scene without a window at a fixed frame time.
#pragma once

#include "app/lib/Options.h"

namespace paddock::app {

constexpr float kFrameTime = 1.0f / 60.0f;

int RunHeadless(const Options& options);

}  // namespace paddock::app
