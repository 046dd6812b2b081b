// The cost of quitting a world whose objects hang under one parent, the shape a track with
// a big stable has: the quit notice and the removal of every object, children first.
// The world has run a frame first; a world quit before its first frame also empties its
// start queue, a cost this does not measure.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/World.h"

namespace paddock::bench {
namespace {

struct Counted : platform::Component {
  void OnDisable() override { benchmark::DoNotOptimize(this); }
};

void BM_QuitWithChildren(benchmark::State& state) {
  const auto children = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<platform::World>();
    platform::GameObject* parent = world->CreateObject("track");
    for (int i = 0; i < children; ++i) world->CreateObject("horse", parent)->AddComponent<Counted>();
    world->Tick(1.0f / 60.0f);  // started, as in a game that has run
    state.ResumeTiming();
    world->Quit();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_QuitWithChildren)
    ->ArgName("children")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paddock::bench
