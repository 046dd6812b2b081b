#include "tracks/MapData.h"

#include <algorithm>

#include "race/HoresController.h"

namespace paddock {

std::shared_ptr<const PrefKey> MapData::Key(const char* suffix) const {
  for (const KeyFor& k : keys_)
    if (k.suffix == suffix && k.mapName == MapName) return k.key;
  // Another unit's copy of the same suffix text gets a key of its own: two keys of one text
  // read the same entry. Handles share their key, so one kept past the track's life stays sound.
  keys_.push_back({MapName, suffix, std::make_shared<const PrefKey>(MapName + suffix)});
  return keys_.back().key;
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
