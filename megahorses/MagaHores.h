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

  IntPref CurrantValue() const { return IntPref(*Keys().currantValue, 0); }
  FlagPref IsClailed() const { return FlagPref(*Keys().isClailed, false); }
  bool IsComplete() const { return CurrantValue() >= UnloackValue; }

 private:
  // The two keys, made again whenever the track object's name or Name differs from what
  // they were made for (the collection screen and the simulator read them every frame).
  struct KeySet {
    std::string objectName;
    std::string name;
    const PrefKey* currantValue = nullptr;  // interned
    const PrefKey* isClailed = nullptr;
  };
  const KeySet& Keys() const;
  mutable KeySet keys_;
};

}  // namespace paddock
