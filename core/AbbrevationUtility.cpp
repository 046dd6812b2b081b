#include "core/AbbrevationUtility.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace paddock {

namespace {

struct Abbrevation {
  float threshold;
  const char* suffix;
};

// Ordered by threshold; walked from the largest down.
constexpr std::array<Abbrevation, 3> abbrevations{{
    {1000.0f, "K"},
    {1000000.0f, "M"},
    {1000000000.0f, "B"},
}};

// |v| >= 1 in tenths, as decimal digits: v is first rounded to 7 significant digits (what a
// float can say), then to one decimal with halves away from zero. Rounding the float's exact
// binary value instead would turn 1.05 (stored as 1.04999995) into 1.0.
std::string Tenths(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 6);
  // buf holds "d.dddddde+XX".
  std::string digits;
  for (const char* p = buf; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  int exponent = 0;
  const char* e = std::find(buf, r.ptr, 'e');
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  // value = digits * 10^(exponent - 6); in tenths: digits * 10^(exponent - 5).
  if (exponent >= 5) return digits + std::string(static_cast<size_t>(exponent - 5), '0');
  int64_t n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  int64_t divisor = 1;
  for (int i = exponent; i < 5; ++i) divisor *= 10;
  int64_t tenths = n / divisor;
  if (2 * (n % divisor) >= divisor) ++tenths;
  return std::to_string(tenths);
}

std::string GeneralText(float number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  if (number == 0) return "0";  // also -0: a coin count has no sign of zero
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 7);
  std::string out(buf, r.ptr);
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

}  // namespace

std::string AbbrevationUtility::AbbreviateNumber(float number) {
  for (auto it = abbrevations.rbegin(); it != abbrevations.rend(); ++it) {
    if (!(std::fabs(number) >= it->threshold)) continue;
    const float v = number / it->threshold;
    if (std::isinf(v)) return GeneralText(v) + it->suffix;
    std::string tenths = Tenths(v);
    if (tenths.size() < 2) tenths.insert(0, 2 - tenths.size(), '0');
    const char decimal = tenths.back();
    tenths.pop_back();
    std::string out = v < 0 ? "-" : "";
    out += tenths;
    if (decimal != '0') {
      out.push_back('.');
      out.push_back(decimal);
    }
    return out + it->suffix;
  }
  return GeneralText(number);
}

}  // namespace paddock
