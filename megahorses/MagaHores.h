// One mega horse of a track: assembled from gift-box parts, then claimed, after which it
// runs on its track. Its two stored values are keyed by the track's scene-object name (not
// its MapName) followed by the mega horse's Name.
#pragma once

#include <string>

#include "core/Engine.h"
#include "core/PrefKeys.h"
#include "megahorses/MegaHorseRecord.h"

namespace paddock {

class MapManagment;

struct MagaHores : MegaHorseRecord {
  GameObject* Horse_pb = nullptr;  // template cloned onto the track when claimed
  MapManagment* mapManagment = nullptr;

  IntPref CurrantValue() const { return IntPref(KeyPrefix() + keys::mega::kCurrantValue, 0); }
  FlagPref IsClailed() const { return FlagPref(KeyPrefix() + keys::mega::kIsClailed, false); }
  bool IsComplete() const { return CurrantValue() >= UnloackValue; }

 private:
  std::string KeyPrefix() const;
};

}  // namespace paddock
