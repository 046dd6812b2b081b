#include "tracks/MapData.h"

#include <algorithm>

#include "race/HoresController.h"

namespace paddock {

void MapData::RemoveHorse(HoresController* horse) {
  auto it = std::find(AllHoresList.begin(), AllHoresList.end(), horse);
  if (it != AllHoresList.end()) AllHoresList.erase(it);
}

int MapData::RegularHorseCount() const {
  return static_cast<int>(
      std::count_if(AllHoresList.begin(), AllHoresList.end(), [](const HoresController* h) { return !h->TempHores; }));
}

}  // namespace paddock
