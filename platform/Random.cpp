/*
 * Draws repeatable pseudo-random numbers: each draw advances the state in s_, so results depend on
 * the seed and the order of calls, and the static Random methods share the current World's
 * generator.
 */
#include "platform/Random.h"

#include "platform/World.h"

namespace platform {

namespace {
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Rng::Seed(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

uint64_t Rng::Next() {  // xoshiro256**
  uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Rng::Range(int min, int max) {
  if (max <= min) return min;
  // Widened first, so max - min cannot overflow. For 3 to 10 the span is 7, and a top half of 2^31
  // gives 3, so 6; max never comes out.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Multiply-shift keeps the draw uniform enough for spans far below 2^32.
  uint64_t r = (Next() >> 32) * span >> 32;
  return static_cast<int>(min + static_cast<int64_t>(r));
}

float Rng::value() {
  // 24 bits fit a float exactly, and this divisor makes both 0 and 1 possible.
  constexpr double kMax = static_cast<double>((1u << 24) - 1);
  return static_cast<float>(static_cast<double>(Next() >> 40) / kMax);
}

float Rng::Range(float min, float max) {
  float v = min + (max - min) * value();
  // Rounding must not step past either end.
  if (min <= max) return v < min ? min : (v > max ? max : v);
  return v;
}

int Random::Range(int min, int max) { return World::Current().random().Range(min, max); }
float Random::Range(float min, float max) { return World::Current().random().Range(min, max); }
float Random::value() { return World::Current().random().value(); }

}  // namespace platform
