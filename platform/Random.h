// Seeded random numbers with the ranges the game expects: integer ranges exclude their
// upper end, float ranges include both ends. The generator is our own, so one seed gives
// one run on every standard library.
#pragma once

#include <cstdint>

namespace platform {

// One step of SplitMix64: seeds the generator below, and gives the arithmetic checks a long
// stream of well-spread bit patterns from one word of state.
inline uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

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
