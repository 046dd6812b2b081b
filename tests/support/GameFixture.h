// A small game for tests: one or two square tracks of four waypoints, the real scene
// builders, an in-memory save, a pinned seed and a fixed frame time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/GameManager.h"
#include "platform/MemoryPrefStore.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "race/HoresController.h"
#include "scenes/Content.h"
#include "scenes/GameScene.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock::test {

using namespace ::platform;

inline constexpr float kFrame = 1.0f / 60.0f;

// The waypoints form a square with sides of 20. The spawn lies 6 units before the first corner, in
// line with the first side, and the finish stands halfway along that side.
inline scenes::TrackDef SquareTrack(std::string name, float x, int unlockLevel, int64_t price) {
  scenes::TrackDef t;
  t.MapName = name;
  t.objectName = name + "_obj";
  t.origin = {x, 0, 0};
  t.UnlockAfterLevel = unlockLevel;
  t.UnlockPrice_ = price;
  t.StartingHoresEarning = 5;
  t.HoresEarningUpdateValue = 2;
  t.StartingLevelUpdateValue = 100;
  t.LevelUpdateIncreseValue_updateValue = 20;
  t.Starting_After_Level_Increse_LevelUpdateIncreseValue = 3;
  t.Starting_LevelValueIncreseValue = 6;
  t.waypoints = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
  t.spawn = {{-10, 0, -16}, {0, 0, 0}};
  t.finish = {{-10, 0, 0}, {8, 2, 1}};
  for (int i = 0; i < 5; ++i) t.cameraViews.push_back({.position = {0, 30, -30}, .lookAt = scenes::Vector3{0, 0, 0}});
  t.megaHorses = {{{.Name = "Thunder", .MegaHores_ic = "thunder", .UnloackValue = 3, .GiftCoins = 500}, "Big_horse"},
                  {{.Name = "Storm", .MegaHores_ic = "storm", .UnloackValue = 3, .GiftCoins = 900}, "Fast_horse"}};
  t.groundSize = {40, 40};
  return t;
}

inline scenes::GameContent SmallContent(int trackCount = 2) {
  scenes::GameContent c;
  // Track1 sits at x = 0 with unlock level 0 and price 1000; Track2 sits at x = 60 with level 5
  // and price 2000. The spacing of 60 is wider than the ground size of 40.
  for (int i = 0; i < trackCount; ++i)
    c.tracks.push_back(SquareTrack("Track" + std::to_string(i + 1), 60.0f * i, i == 0 ? 0 : 5, 1000 * (i + 1)));
  for (auto tag : scenes::kHorseTags) {
    scenes::HorseTemplateDef h;
    h.tag = std::string(tag);
    h.TargetRadios = 2;
    h.RandomTargetRadios = 1;
    c.horseTemplates[h.tag] = h;
  }
  c.MapTargetLevelList = {5, 10, 25, 50, 100};
  c.RatingValues_ = {0.1, 0.05, 0.04, 0.03, 0.02};
  return c;
}

// The store is declared first and so outlives the preference scope and the world, which lets a
// game save while it shuts down.
class GameFixture : public ::testing::Test {
 protected:
  MemoryPrefStore store;
  ScopedPrefs scopedPrefs{store};
  scenes::GameContent content = SmallContent();
  scenes::Settings settings;
  std::unique_ptr<World> world;

  void TearDown() override {
    // A test that never called StartGame has no world, hence the check.
    if (world) world->Quit();
    world.reset();
  }

  // Builds the game scene and runs its first frame.
  void StartGame(uint64_t seed = 1) {
    world = std::make_unique<World>(WorldConfig{.seed = seed});
    scenes::BuildGameScene(*world, content, settings);
    world->Tick(kFrame);
  }
  void Run(double seconds) {
    // Rounds to the nearest frame, so half a second is 30 ticks even if the division lands just
    // below 30. Less than half a frame runs nothing.
    for (long i = std::lround(seconds / kFrame); i > 0; --i) world->Tick(kFrame);
  }
  // Quits like a real run, then starts again on the same save.
  void Restart(uint64_t seed = 2) {
    // The old world quits and is destroyed before the new one is built, as both would use the same
    // static inst pointers. The store is left alone, so the new game finds what the old one saved.
    world->Quit();
    world.reset();
    StartGame(seed);
  }

  // These look up inst on every call, so they need StartGame first and follow the new game after
  // Restart; don't keep a returned reference across one.
  GameManager& gm() { return *GameManager::inst; }
  UiManager& ui() { return *UiManager::inst; }
  MapManagment& track(int i = 0) { return *GameManager::inst->AllMapList[static_cast<size_t>(i)]; }
};

}  // namespace paddock::test
