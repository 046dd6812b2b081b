#include "app/lib/Headless.h"

#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/DateTime.h"
#include "platform/MemoryPrefStore.h"
#include "platform/World.h"
#include "platform/sqlite/SqlitePrefStore.h"
#include "scenes/GameScene.h"

namespace paddock::app {

int RunHeadless(const Options& options) {
  if (!options.now.empty()) {
    auto start = platform::DateTime::Parse(options.now, platform::Culture::EnUS());
    if (!start) start = platform::DateTime::Parse(options.now);
    if (!start) {
      std::fprintf(stderr, "paddock: --now needs a local date and time such as \"12/18/2023 8:27:00 AM\", not \"%s\"\n",
                   options.now.c_str());
      return 2;
    }
    platform::Clock::SetStart(*start);
  }
  platform::SqlitePrefStore store(platform::SqlitePrefStore::PathIn(ResolveDataDir(options)));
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
