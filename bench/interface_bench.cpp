// What the main screen costs each frame on the shipped content: the refresh that rebuilds
// every label from the store, the track buttons, and a whole frame of the game for scale.
#include <benchmark/benchmark.h>

#include "core/GameManager.h"
#include "platform/MemoryPrefStore.h"
#include "scenes/GameScene.h"
#include "ui/UiManager.h"

namespace {

using namespace platform;
using namespace paddock;

constexpr float kFrame = 1.0f / 60.0f;

struct ShippedGame {
  MemoryPrefStore store;
  ScopedPrefs scoped{store};
  scenes::GameContent content = scenes::LoadGameContent(PADDOCK_SOURCE_DIR "/content");
  scenes::Settings settings = scenes::LoadSettings(PADDOCK_SOURCE_DIR "/content");
  std::unique_ptr<World> world;
  ShippedGame() {
    Debug::Quiet(true);
    world = std::make_unique<World>();
    scenes::BuildGameScene(*world, content, settings);
    for (int i = 0; i < 60; ++i) world->Tick(kFrame);
  }
  ~ShippedGame() { world->Quit(); }
};

void BM_MainScreenRefresh(benchmark::State& state) {
  ShippedGame game;
  for (auto _ : state) UiManager::inst->Update();
}
BENCHMARK(BM_MainScreenRefresh);

void BM_TrackButtonsRefresh(benchmark::State& state) {
  ShippedGame game;
  for (auto _ : state) UiManager::inst->UpdateValue_Map_btn();
}
BENCHMARK(BM_TrackButtonsRefresh);

void BM_GameFrame(benchmark::State& state) {
  ShippedGame game;
  for (auto _ : state) game.world->Tick(kFrame);
}
BENCHMARK(BM_GameFrame);

}  // namespace
