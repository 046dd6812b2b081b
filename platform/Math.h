// Vectors, quaternions and colours with the conventions the game was written for:
// y is up, z is forward, x is right, angles in degrees, and a positive turn about y
// swings forward towards right.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Exact comparison; use Approximately or sqrMagnitude for tolerances.
  constexpr bool operator==(const Vector3&) const = default;

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : zero();
  }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float m = d.magnitude();
    if (m <= maxDelta || m == 0.0f) return target;
    return current + d / m * maxDelta;
  }
};

inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

inline bool Approximately(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  return (a - b).sqrMagnitude() <= tolerance * tolerance;
}

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    // A unit axis (up, a heading's turn) is its own normal to the last bit: skip the divisions.
    Vector3 a = axis.sqrMagnitude() == 1.0f ? axis : axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }

  // Rotation by z, then x, then y: the order of the editor's Euler angles.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    // A turn about one axis (a horse's heading) is the common case: an angle of +0 gives
    // exactly the identity, so skip its sine and cosine.
    auto part = [](float deg, Vector3 axis) {
      return deg == 0 && !std::signbit(deg) ? identity() : AngleAxis(deg, axis);
    };
    return part(yDeg, Vector3::up()) * part(xDeg, Vector3::right()) * part(zDeg, Vector3::forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

  // Forward along `forward`, with `up` as close to the given up as possible.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());

  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }

  Vector3 operator*(Vector3 v) const {
    // v' = v + 2w(u×v) + 2u×(u×v), u the vector part.
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }

  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
  Quaternion Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > 0 ? Quaternion{x / m, y / m, z / m, w / m} : identity();
  }

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;

  static float Angle(Quaternion a, Quaternion b) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

namespace mathf {
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

// A critically damped spring (the classic game-engine smooth damp) moved on by dt; the step
// never carries the value past the target, and no time moves nothing. The animator's damped
// parameters run on it, and the frame benchmark's bare loop does the same arithmetic with it.
[[gnu::always_inline]] inline float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                                               float dt) {
  if (dt <= 0) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

// ---------------------------------------------------------------- arctangents
//
// Atan and Atan2 give the very float that Debian's C library (glibc 2.36, x86-64) gives for
// atanf and atan2f, for every input: the horses steer by atan2 every frame, and compiled inline
// the same arithmetic costs a fraction of the library call. The steps below follow the
// library's machine code operation by operation, with its constants as bit patterns; any
// change of order, a fused multiply-add or a wider intermediate changes results. Other C
// libraries (musl in the browser build) round differently, so the game calls these instead.
//
// Derived from the Sun fdlibm single-precision arctangents (s_atanf.c, e_atan2f.c; the float
// conversion by Ian Lance Taylor, Cygnus Support), whose notice reads:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted,
//   provided that this notice is preserved.
namespace atan_detail {
// The builtin, not std::bit_cast: the browser build's C++ library predates it.
template <class To, class From>
constexpr To BitCast(From from) {
  return __builtin_bit_cast(To, from);
}
constexpr float Bits(uint32_t b) { return BitCast<float>(b); }

// atan(0.5), atan(1), atan(1.5) and atan(inf), each split into a high and a low part.
inline constexpr float kAtanHi[] = {Bits(0x3eed6338), Bits(0x3f490fda), Bits(0x3f7b985e), Bits(0x3fc90fda)};
inline constexpr float kAtanLo[] = {Bits(0x31ac3769), Bits(0x33222168), Bits(0x33140fb4), Bits(0x33a22168)};
// The odd polynomial's coefficients, 1/3 first.
inline constexpr float kAT[] = {Bits(0x3eaaaaab), Bits(0xbe4ccccd), Bits(0x3e124925), Bits(0xbde38e38),
                                Bits(0x3dba2e6e), Bits(0xbd9d8795), Bits(0x3d886b35), Bits(0xbd6ef16b),
                                Bits(0x3d4bda59), Bits(0xbd15a221), Bits(0x3c8569d7)};
inline constexpr float kPiO4 = Bits(0x3f490fdb);
inline constexpr float kPiO2 = Bits(0x3fc90fdb);
inline constexpr float kPi = Bits(0x40490fdb);
inline constexpr float kPiLo = Bits(0xb3bbbd2e);
// Added to the exact answers the way the library does (it raises the inexact flag there);
// every such sum rounds back to the first term.
inline constexpr float kTiny = Bits(0x0da24260);
}  // namespace atan_detail

[[gnu::always_inline]] inline float Atan(float x) {
  using namespace atan_detail;
  const uint32_t hx = BitCast<uint32_t>(x);
  const uint32_t ix = hx & 0x7fffffffu;
  const bool negative = (hx >> 31) != 0;
  if (ix >= 0x4c000000u) {  // |x| >= 2^25, or not a number
    if (ix > 0x7f800000u) return x + x;
    return negative ? -kAtanHi[3] - kAtanLo[3] : kAtanHi[3] + kAtanLo[3];
  }
  int id;
  if (ix < 0x3ee00000u) {            // |x| < 0.4375
    if (ix < 0x31000000u) return x;  // |x| < 2^-29: atan(x) rounds to x
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3f980000u) {    // |x| < 1.1875
      if (ix < 0x3f300000u) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0f * x - 1.0f) / (2.0f + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - 1.0f) / (x + 1.0f);
      }
    } else if (ix < 0x401c0000u) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5f) / (1.0f + 1.5f * x);
    } else {  // 2.4375 <= |x| < 2^25
      id = 3;
      x = -1.0f / x;
    }
  }
  const float z = x * x;
  const float w = z * z;
  // Odd and even terms apart, as the library sums them.
  const float s1 = z * (kAT[0] + w * (kAT[2] + w * (kAT[4] + w * (kAT[6] + w * (kAT[8] + w * kAT[10])))));
  const float s2 = w * (kAT[1] + w * (kAT[3] + w * (kAT[5] + w * (kAT[7] + w * kAT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const float r = kAtanHi[id] - ((x * (s1 + s2) - kAtanLo[id]) - x);
  return negative ? -r : r;
}

// The angle of (x, y) from the x axis in radians, in [-pi, pi]; y comes first, as in atan2f.
[[gnu::always_inline]] inline float Atan2(float y, float x) {
  using namespace atan_detail;
  const int32_t hx = BitCast<int32_t>(x);
  const int32_t hy = BitCast<int32_t>(y);
  const int32_t ix = hx & 0x7fffffff;
  const int32_t iy = hy & 0x7fffffff;
  // Not a number: the library's x + y, whose answer is x's payload when both are (made quiet).
  if (ix > 0x7f800000 || iy > 0x7f800000) return ix > 0x7f800000 ? x + x : y + y;
  if (hx == 0x3f800000) return Atan(y);               // x = 1
  const int m = ((hy >> 31) & 1) | ((hx >> 30) & 2);  // 2 * sign(x) + sign(y)
  if (iy == 0) {
    if (m < 2) return y;  // atan2(+-0, +anything) = +-0
    return m == 2 ? kPi + kTiny : -kPi - kTiny;
  }
  if (ix == 0) return hy < 0 ? -kPiO2 - kTiny : kPiO2 + kTiny;
  if (ix == 0x7f800000) {
    if (iy == 0x7f800000) {
      switch (m) {
        case 0:
          return kPiO4 + kTiny;
        case 1:
          return -kPiO4 - kTiny;
        case 2:
          return 3.0f * kPiO4 + kTiny;
        default:
          return -3.0f * kPiO4 - kTiny;
      }
    }
    switch (m) {
      case 0:
        return 0.0f;
      case 1:
        return -0.0f;
      case 2:
        return kPi + kTiny;
      default:
        return -kPi - kTiny;
    }
  }
  if (iy == 0x7f800000) return hy < 0 ? -kPiO2 - kTiny : kPiO2 + kTiny;
  const int32_t k = (iy - ix) >> 23;
  float z;
  if (k > 60) {
    z = kPiO2 + 0.5f * kPiLo;  // |y/x| > 2^60
  } else if (hx < 0 && k < -60) {
    z = 0.0f;  // |y|/x < -2^-60
  } else {
    z = Atan(std::fabs(y / x));
  }
  switch (m) {
    case 0:
      return z;
    case 1:
      return -z;
    case 2:
      return kPi - (z - kPiLo);
    default:
      return (z - kPiLo) - kPi;
  }
}
}  // namespace mathf

}  // namespace platform
