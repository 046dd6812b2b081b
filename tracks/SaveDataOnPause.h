// The stored snapshot of a track's regular horses: position, heading, destination, waypoint
// index and tag of each, under MapName + "Horse_" + number + a suffix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Engine.h"

namespace paddock {

class HoresController;

struct HorseArrayElement {
  Vector3 pos;
  Vector3 Targetpos;
  Vector3 rot;
  int32_t T_Index = 0;
  std::string Tag;
  // False when an entry was missing or one of its vectors did not hold three numbers: the
  // horse cannot be placed where it was and is spawned afresh instead.
  bool valid = true;
};

class SaveDataOnPause {
 public:
  static void SaveHoresList(const std::vector<HoresController*>& HorseList, const std::string& MapName);
  static std::vector<HorseArrayElement> GetHoresList(int32_t HoresListLenth, const std::string& MapName);
  // "(x, y, z)" or "x,y,z"; a missing or unparsable number reads as 0.
  static Vector3 StringToVector3(std::string_view sVector);
  // The same, but nothing unless all three numbers parse.
  static std::optional<Vector3> TryStringToVector3(std::string_view sVector);
  // "(2.50, 0.00, -3.25)": two decimals, "." always.
  static std::string Vector3ToString(Vector3 v);
};

}  // namespace paddock
