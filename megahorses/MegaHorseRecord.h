// A mega horse's record under its stored field names: what the content gives a mega horse
// and the game reads. The content's mega horse (scenes' MegaHorseDef) and MagaHores are both
// this record and more, so each field and its default is declared once.
#pragma once

#include <cstdint>
#include <string>

namespace paddock {

struct MegaHorseRecord {
  std::string Name;
  std::string MegaHores_ic;   // picture name on the panels
  int32_t UnloackValue = 10;  // parts needed
  int32_t GiftCoins = 0;      // paid when claimed
};

}  // namespace paddock
