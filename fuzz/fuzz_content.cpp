// The content loader reads files a modder may have broken: it accepts them or refuses them
// with a ContentError, and nothing else (no other exception, no crash, no hang).
#include <cstdint>
#include <string_view>

#include "scenes/Content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  try {
    paddock::scenes::ParseGameContent(json);
  } catch (const paddock::scenes::ContentError&) {
  }
  try {
    paddock::scenes::ParseSettings(json);
  } catch (const paddock::scenes::ContentError&) {
  }
  return 0;
}
