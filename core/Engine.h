// The engine layer as the game sees it: every platform name is usable unqualified in
// the game's own namespace.
#pragma once

#include <cstdint>

#include "platform/Fwd.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/StoredValue.h"
#include "platform/World.h"

namespace paddock {
using namespace ::platform;

// 32-bit amounts of the economy saturate instead of wrapping negative.
inline int32_t SaturatingAdd(int32_t a, int64_t b) {
  int64_t s = static_cast<int64_t>(a) + b;
  if (s > INT32_MAX) return INT32_MAX;
  if (s < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(s);
}
inline int32_t SaturatingMul(int32_t a, int64_t b) {
  int64_t p = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(a), b, &p)) return (a < 0) != (b < 0) ? INT32_MIN : INT32_MAX;
  if (p > INT32_MAX) return INT32_MAX;
  if (p < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(p);
}
}  // namespace paddock
