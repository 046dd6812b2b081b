// The game's frame cost on the shipped content, without drawing, against the limit: a bare
// loop doing the same per-horse arithmetic on flat arrays (see GameStable.h). Each iteration
// runs one game frame and one bare frame side by side, so both see the same machine state;
// the reported time is the game's, and the counters give both per horse and their ratio.
//
// "boost" holds the boost-time boost on: every horse cancels and reschedules "SlowRun" each
// frame, the heaviest use the scheduler sees.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/GameStable.h"

namespace paddock::bench {
namespace {

void BM_HorseFrame(benchmark::State& state) {
  const int horses = static_cast<int>(state.range(0));
  const bool boost = state.range(1) != 0;
  GameStable game(horses);
  BareStable bare(game.session->content(), horses);
  bare.boost = boost;
  using Clock = std::chrono::steady_clock;
  double gameSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    // The offers of the game may switch the boost off; a held boost is what is measured.
    BootTime_Managment::IsActive = boost;
    auto t0 = Clock::now();
    game.Frame();
    auto t1 = Clock::now();
    bare.Frame(kFrame);
    auto t2 = Clock::now();
    const double g = std::chrono::duration<double>(t1 - t0).count();
    gameSeconds += g;
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(g);
  }
  BootTime_Managment::IsActive = false;
  benchmark::DoNotOptimize(bare.coins);
  const double frames = static_cast<double>(state.iterations());
  state.counters["horses"] = game.Count();
  state.counters["game_ns/horse"] = gameSeconds / frames / horses * 1e9;
  state.counters["bare_ns/horse"] = bareSeconds / frames / horses * 1e9;
  state.counters["ratio"] = gameSeconds / bareSeconds;
}
BENCHMARK(BM_HorseFrame)
    ->ArgNames({"horses", "boost"})
    ->ArgsProduct({{60, 300, 1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace paddock::bench
