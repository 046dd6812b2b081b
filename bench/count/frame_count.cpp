// Runs the shipped game at a given number of horses for a given number of frames, with no
// timing of its own: a steady target for instruction counters and profilers, which give
// repeatable figures on a loaded machine where wall-clock benchmarks do not.
//
//   valgrind --tool=callgrind --toggle-collect='*RunFrames*' build/bench/paddock_frame_count 1000 60
//   perf record -g build/bench/paddock_frame_count 10000 600
//
// With a fourth argument of 1 it runs the bare loop the frame benchmark compares against
// instead, for the same counters: --toggle-collect='*RunBareFrames*'.
#include <cstdio>
#include <cstdlib>

#include "bench/GameStable.h"

namespace paddock::bench {

// Kept out of line so that a profiler can count exactly the measured frames.
[[gnu::noinline]] void RunFrames(GameStable& game, int frames, bool boost) {
  for (int f = 0; f < frames; ++f) {
    BootTime_Managment::IsActive = boost;
    game.Frame();
  }
  BootTime_Managment::IsActive = false;
}

[[gnu::noinline]] void RunBareFrames(BareStable& bare, int frames, bool boost) {
  bare.boost = boost;
  for (int f = 0; f < frames; ++f) bare.Frame(kFrame);
}

}  // namespace paddock::bench

int main(int argc, char** argv) {
  const int horses = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 60;
  const bool boost = argc > 3 && std::atoi(argv[3]) != 0;
  const bool bare = argc > 4 && std::atoi(argv[4]) != 0;
  if (horses <= 0 || frames <= 0 || argc > 5) {
    std::fprintf(stderr, "usage: paddock_frame_count [horses] [frames] [boost 0|1] [bare loop 0|1]\n");
    return 2;
  }
  if (bare) {
    paddock::bench::GameStable content(0);
    paddock::bench::BareStable loop(content.session->content(), horses);
    paddock::bench::RunBareFrames(loop, frames, boost);
    std::printf("bare loop: %d horses, %d frames (coins %lld)\n", horses, frames, static_cast<long long>(loop.coins));
    return 0;
  }
  paddock::bench::GameStable game(horses);
  paddock::bench::RunFrames(game, frames, boost);
  std::printf("%d horses, %d frames\n", game.Count(), frames);
  return 0;
}
