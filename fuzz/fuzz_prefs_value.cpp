// `paddock prefs set KEY VALUE --int|--float|--string`: any text gives a value of the asked
// kind or a message, never a value of another kind, a number out of range or a non-finite one.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/lib/PrefsTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string kFlags[] = {"--int", "--float", "--string"};
  const std::string& flag = kFlags[data[0] % 3];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string problem;
  auto value = paddock::app::ParsePrefsValue(flag, text, problem);
  if (!value) {
    if (problem.empty() || flag == "--string") std::abort();
    return 0;
  }
  if (static_cast<size_t>(value->index()) != static_cast<size_t>(data[0] % 3)) std::abort();
  if (auto* f = std::get_if<float>(&*value); f && !std::isfinite(*f)) std::abort();
  if (auto* i = std::get_if<int32_t>(&*value)) {
    // The text named this very number.
    int64_t wide = 0;
    const char* begin = text.data() + (!text.empty() && text[0] == '+');
    auto r = std::from_chars(begin, text.data() + text.size(), wide);
    if (r.ec != std::errc() || wide != *i) std::abort();
  }
  return 0;
}
