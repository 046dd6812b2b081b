// Builders of the two scenes: the loading scene (build index 0) and the game scene (1).
#pragma once

#include "platform/World.h"

namespace paddock::scenes {

constexpr int kLoadingScene = 0;
constexpr int kGameScene = 1;

// Registers both scene builders with the world.
void RegisterScenes(platform::World& world);

}  // namespace paddock::scenes
