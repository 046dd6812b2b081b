// Builders of the two scenes: the loading scene (build index 0) and the game scene (1).
#pragma once

#include "platform/World.h"
#include "scenes/Content.h"

namespace paddock::scenes {

constexpr int kLoadingScene = 0;
constexpr int kGameScene = 1;

// Registers both scene builders with the world. The content must outlive the world.
void RegisterScenes(platform::World& world, const GameContent& content, const Settings& settings);

// Ads from the simulated network of the settings, instead of the scripted ads a world
// starts with (which answer nothing unless a test tells them to).
void UseSimulatedAds(platform::World& world, const Settings& settings, uint64_t seed);

// The game scene alone, for tests.
void BuildGameScene(platform::World& world, const GameContent& content, const Settings& settings);

}  // namespace paddock::scenes
