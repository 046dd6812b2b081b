#include "platform/Math.h"

#include <gtest/gtest.h>
#include <math.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/Random.h"

using namespace platform;

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float Float(uint32_t b) { return std::bit_cast<float>(b); }

std::string Hex(uint32_t b) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", b);
  return text;
}

// The expected answers are what Debian's glibc 2.36 gives on x86-64, the library whose
// results the game's figures were made with.
struct Atan2Case {
  const char* name;
  uint32_t y, x, expected;
};

TEST(Arctangent, SpecialValuesGiveTheLibrarysAnswers) {
  const Atan2Case cases[] = {
      {"+0, +0", 0x00000000u, 0x00000000u, 0x00000000u},
      {"-0, +0", 0x80000000u, 0x00000000u, 0x80000000u},
      {"+0, -0", 0x00000000u, 0x80000000u, 0x40490fdbu},
      {"-0, -0", 0x80000000u, 0x80000000u, 0xc0490fdbu},
      {"+0, -3", 0x00000000u, 0xc0400000u, 0x40490fdbu},
      {"-0, -3", 0x80000000u, 0xc0400000u, 0xc0490fdbu},
      {"-0, 5", 0x80000000u, 0x40a00000u, 0x80000000u},
      {"2, +0", 0x40000000u, 0x00000000u, 0x3fc90fdbu},
      {"-2, -0", 0xc0000000u, 0x80000000u, 0xbfc90fdbu},
      {"inf, inf", 0x7f800000u, 0x7f800000u, 0x3f490fdbu},
      {"-inf, inf", 0xff800000u, 0x7f800000u, 0xbf490fdbu},
      {"inf, -inf", 0x7f800000u, 0xff800000u, 0x4016cbe4u},
      {"-inf, -inf", 0xff800000u, 0xff800000u, 0xc016cbe4u},
      {"1, inf", 0x3f800000u, 0x7f800000u, 0x00000000u},
      {"-1, inf", 0xbf800000u, 0x7f800000u, 0x80000000u},
      {"1, -inf", 0x3f800000u, 0xff800000u, 0x40490fdbu},
      {"-1, -inf", 0xbf800000u, 0xff800000u, 0xc0490fdbu},
      {"inf, 7", 0x7f800000u, 0x40e00000u, 0x3fc90fdbu},
      {"-inf, -7", 0xff800000u, 0xc0e00000u, 0xbfc90fdbu},
      {"nan, 1", 0x7fc00000u, 0x3f800000u, 0x7fc00000u},
      {"1, nan", 0x3f800000u, 0x7fc00000u, 0x7fc00000u},
      {"nan, other nan: x's payload", 0x7fc00001u, 0xffc00002u, 0xffc00002u},
      {"number, signalling nan: made quiet", 0x3f800000u, 0x7fa00001u, 0x7fe00001u},
      {"smallest subnormal, 1", 0x00000001u, 0x3f800000u, 0x00000001u},
      {"-smallest subnormal, -1", 0x80000001u, 0xbf800000u, 0xc0490fdbu},
      {"1, smallest subnormal", 0x3f800000u, 0x00000001u, 0x3fc90fdbu},
      {"largest subnormal, largest subnormal", 0x007fffffu, 0x007fffffu, 0x3f490fdbu},
      {"smallest subnormal, -largest float", 0x00000001u, 0xff7fffffu, 0x40490fdbu},
      {"largest float, smallest subnormal", 0x7f7fffffu, 0x00000001u, 0x3fc90fdbu},
      // A ratio past 2^60 is not divided out; at x = 1 the one-argument form answers, whose
      // large-argument value is one unit lower.
      {"2^61, 1.5", 0x5e000000u, 0x3fc00000u, 0x3fc90fdbu},
      {"2^60, 1.5", 0x5d800000u, 0x3fc00000u, 0x3fc90fdbu},
      {"-2^62, -1.5", 0xde800000u, 0xbfc00000u, 0xbfc90fdau},
      {"1, -2^61", 0x3f800000u, 0xde000000u, 0x40490fdbu},
      {"-1, -2^60", 0xbf800000u, 0xdd800000u, 0xc0490fdbu},
      {"1, 2^70", 0x3f800000u, 0x62800000u, 0x1c800000u},
      {"3e7, 1", 0x4be4e1c0u, 0x3f800000u, 0x3fc90fdau},
      {"-5e-10, 1", 0xb009705fu, 0x3f800000u, 0xb009705fu},
      // Each range of the argument's reduction, at its edges.
      {"0.3, 1", 0x3e99999au, 0x3f800000u, 0x3e9539d4u},
      {"0.4375, 1.0000001", 0x3ee00000u, 0x3f800001u, 0x3ed32774u},
      {"0.6875, 0.99999994", 0x3f300000u, 0x3f7fffffu, 0x3f1a2f82u},
      {"1.1875, 1", 0x3f980000u, 0x3f800000u, 0x3f5ef387u},
      {"2.4375, -1", 0x401c0000u, 0xbf800000u, 0x3ffae4fcu},
      {"-7, 3", 0xc0e00000u, 0x40400000u, 0xbf953c5cu},
      {"-1, -1", 0xbf800000u, 0xbf800000u, 0xc016cbe4u},
      {"0.70710677, 0.70710677", 0x3f3504f3u, 0x3f3504f3u, 0x3f490fdbu},
  };
  for (const Atan2Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Bits(mathf::Atan2(Float(c.y), Float(c.x)))), Hex(c.expected));
  }
}

struct Rng {
  uint64_t s;
  uint64_t Next() { return platform::SplitMix(s); }
  uint32_t Word() { return static_cast<uint32_t>(Next() >> 32); }
  // A float of either sign with the given exponent and a random mantissa.
  float Scaled(int exponent) {
    const float v = std::ldexp(1.0f + static_cast<float>(Next() >> 40) * 0x1p-24f, exponent);
    return (Word() & 1) ? -v : v;
  }
};

// What a change of arithmetic shows first: a fused multiply-add, an intermediate kept wider,
// a reordered sum. Each lands on some of these pairs, which cover every branch: random bit
// patterns, near exponents (the reduction's ranges), large and small ratios, the diagonal.
// The fingerprint of all answers holds wherever the suite runs; against glibc 2.36 each answer
// is also compared with the library's own, to name the first that differs (a later glibc may
// round its own atan2f differently: the game keeps these floats).
TEST(Arctangent, SampledPairsAreTheLibrarysFloats) {
  Rng rng{21};
  uint64_t fingerprint = 1469598103934665603ull;
  int differing = 0;
  for (int i = 0; i < 400'000; ++i) {
    float y, x;
    switch (i % 4) {
      case 0:
        y = Float(rng.Word());
        x = Float(rng.Word());
        break;
      case 1: {
        const int e = static_cast<int>(rng.Word() % 250) - 125;
        y = rng.Scaled(e);
        x = rng.Scaled(e + static_cast<int>(rng.Word() % 9) - 4);
        break;
      }
      case 2: {
        const int e = static_cast<int>(rng.Word() % 60) - 30;
        y = rng.Scaled(e);
        x = rng.Scaled(e - 55 - static_cast<int>(rng.Word() % 10));
        if (rng.Word() & 1) std::swap(x, y);
        break;
      }
      default:
        x = rng.Scaled(static_cast<int>(rng.Word() % 20) - 10);
        y = Float(Bits(x) + rng.Word() % 64 - 32);
        break;
    }
    const float mine = mathf::Atan2(y, x);
    const uint32_t bits = std::isnan(mine) ? 0x7fc00000u : Bits(mine);
    for (int b = 0; b < 4; ++b) fingerprint = (fingerprint ^ ((bits >> (8 * b)) & 0xff)) * 1099511628211ull;
#if defined(__GLIBC__) && __GLIBC__ == 2 && __GLIBC_MINOR__ == 36
    // Through a pointer the compiler cannot see into: GCC works out calls on constants itself.
    static float (*volatile library)(float, float) = ::atan2f;
    const float theirs = library(y, x);
    if (Bits(mine) != Bits(theirs) && differing++ < 5) {
      ADD_FAILURE() << "atan2(" << Hex(Bits(y)) << ", " << Hex(Bits(x)) << "): " << Hex(Bits(mine)) << ", the library "
                    << Hex(Bits(theirs));
    }
#endif
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(fingerprint, 10248005265295668126ull) << "the answers' fingerprint moved";
}

}  // namespace
