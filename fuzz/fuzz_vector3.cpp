// The saved-horse vector text: "(x, y, z)". Whatever a save holds, the parser gives three
// finite numbers or nothing; and every vector the game writes, it reads back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tracks/SaveDataOnPause.h"

using paddock::SaveDataOnPause;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = SaveDataOnPause::TryStringToVector3(text)) {
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) std::abort();
    if (!SaveDataOnPause::TryStringToVector3(SaveDataOnPause::Vector3ToString(*v))) std::abort();
  }
  // The same bytes as three floats: what the game may write.
  if (size >= 12) {
    float xyz[3];
    std::memcpy(xyz, data, sizeof xyz);
    if (std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2])) {
      const std::string written = SaveDataOnPause::Vector3ToString({xyz[0], xyz[1], xyz[2]});
      auto back = SaveDataOnPause::TryStringToVector3(written);
      if (!back) std::abort();
      // Two decimals: the text is within half a hundredth (and a float's rounding) of the value.
      const float* got = &back->x;
      for (int i = 0; i < 3; ++i) {
        const double slack = 0.005 + std::fabs(static_cast<double>(xyz[i])) * 1e-6;
        if (std::fabs(static_cast<double>(got[i]) - xyz[i]) > slack) std::abort();
      }
    }
  }
  return 0;
}
