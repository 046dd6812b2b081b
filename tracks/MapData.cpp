/*
 * Makes and keeps the interned keys behind the track's stored properties, and edits and counts the
 * list of running horses.
 */
#include "tracks/MapData.h"

#include <algorithm>

#include "race/HoresController.h"

namespace paddock {

const PrefKey& MapData::MakeKey(Slot slot, const char* suffix) const {
  if (keysFor_ != MapName) {
    // Every slot holds a key built from the old MapName, so all are dropped together before the
    // name is updated.
    keys_ = {};
    keysFor_ = MapName;
  }
  const PrefKey*& key = keys_[static_cast<size_t>(slot)];
  if (!key) key = &platform::InternedKey(MapName + suffix);
  return *key;
}

void MapData::RemoveHorse(HoresController* horse) {
  auto it = std::find(AllHoresList.begin(), AllHoresList.end(), horse);
  if (it != AllHoresList.end()) AllHoresList.erase(it);
}

int MapData::RegularHorseCount() const {
  return static_cast<int>(
      std::count_if(AllHoresList.begin(), AllHoresList.end(), [](const HoresController* h) { return !h->TempHores; }));
}

}  // namespace paddock
