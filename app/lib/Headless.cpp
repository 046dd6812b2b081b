#include "app/lib/Headless.h"

#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "platform/World.h"
#include "scenes/GameScene.h"

namespace paddock::app {

int RunHeadless(const Options& options) {
  platform::MemoryPrefStore store;
  platform::ScopedPrefs scopedPrefs(store);
  platform::World world({.seed = options.seed});
  scenes::RegisterScenes(world);
  world.LoadSceneNow(scenes::kGameScene);
  const auto frames = static_cast<uint64_t>(std::llround(options.seconds / kFrameTime));
  for (uint64_t f = 0; f < frames; ++f) world.Tick(kFrameTime);
  world.Quit();
  std::printf("headless: %.1f simulated s, %llu frames, seed %llu\n", options.seconds,
              static_cast<unsigned long long>(frames), static_cast<unsigned long long>(options.seed));
  return 0;
}

}  // namespace paddock::app
