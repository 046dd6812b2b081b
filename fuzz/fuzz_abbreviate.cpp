// The coin labels: AbbreviateNumber takes any float the game computes, including the odd
// ones (infinities, NaN, denormals), and gives a short text. From 1000 up it is the number
// scaled by its threshold and rounded to one decimal, with the threshold's letter.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AbbrevationUtility.h"

namespace {

// "-12.5K" -> -12.5 and the letter's scale; false when the text is not of that form.
bool ReadScaled(const std::string& text, double& value, double& scale) {
  if (text.size() < 2) return false;
  switch (text.back()) {
    case 'K':
      scale = 1e3;
      break;
    case 'M':
      scale = 1e6;
      break;
    case 'B':
      scale = 1e9;
      break;
    default:
      return false;
  }
  const std::string number = text.substr(0, text.size() - 1);
  const size_t dot = number.find('.');
  if (dot != std::string::npos && (dot + 2 != number.size() || number[dot + 1] == '0')) return false;
  auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  return r.ec == std::errc() && r.ptr == number.data() + number.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(float)) return 0;
  float number;
  std::memcpy(&number, data, sizeof number);
  const std::string text = paddock::AbbrevationUtility::AbbreviateNumber(number);
  // The largest float over a billion has 30 digits: nothing is longer than that and a sign.
  if (text.empty() || text.size() > 40) std::abort();
  for (char c : text)
    if (c == ',' || static_cast<unsigned char>(c) < ' ') std::abort();  // no locale separators
  if (std::isfinite(number) && std::fabs(number) >= 1000) {
    double value = 0, scale = 0;
    if (!ReadScaled(text, value, scale)) std::abort();
    const double scaled = static_cast<double>(number) / scale;
    if (std::fabs(value - scaled) > 0.05 + std::fabs(scaled) * 1e-6) std::abort();
  }
  return 0;
}
