// Seeded random numbers with the ranges the game expects: integer ranges exclude their
// upper end, float ranges include both ends. The generator is our own, so one seed gives
// one run on every standard library.
#pragma once

#include <cstdint>

namespace platform {

class Rng {
 public:
  explicit Rng(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t Next();
  // [min, max); returns min when max <= min.
  int Range(int min, int max);
  // [min, max], both ends reachable.
  float Range(float min, float max);
  // [0, 1]
  float value();

 private:
  uint64_t s_[4];
};

// The current world's generator, for game code.
class Random {
 public:
  static int Range(int min, int max);
  static float Range(float min, float max);
  static float value();
};

}  // namespace platform
