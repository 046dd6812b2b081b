// Time stamps (the quit time, the boosts' ends) are read back with DateTime::Parse in the
// device's culture. Any text parses to a moment or to nothing; a parsed moment, written and
// read again, is the same moment; and every moment the game can write reads back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/DateTime.h"

using platform::Culture;
using platform::DateTime;

namespace {

constexpr const char* kCultures[] = {"en-US", "en-GB", "de-DE", "fr-FR", "ja-JP"};

void CheckRoundTrip(DateTime d, const Culture& c) {
  const std::string text = d.ToString(c);
  auto back = DateTime::Parse(text, c);
  if (!back || *back != d.TruncatedToSecond()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Culture& culture = *Culture::Find(kCultures[data[0] % std::size(kCultures)]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (auto d = DateTime::Parse(text, culture)) CheckRoundTrip(*d, culture);

  if (size >= 9) {
    static const int64_t kLast = DateTime::FromParts(9999, 12, 31, 23, 59, 59)->micros();
    uint64_t raw;
    std::memcpy(&raw, data + 1, sizeof raw);
    CheckRoundTrip(DateTime::FromMicros(static_cast<int64_t>(raw % static_cast<uint64_t>(kLast + 1))), culture);
  }
  return 0;
}
