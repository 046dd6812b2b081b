// A track's tuning under the field names of its stored record: what the content gives a track
// and what the running track reads. The content's track (scenes' TrackDef) and the track's
// MapData are both this record and more, so a field is declared here once.
#pragma once

#include <cstdint>
#include <string>

namespace paddock {

struct TrackTuning {
  std::string MapName;
  int32_t UnlockAfterLevel = 0;
  int64_t UnlockPrice_ = 0;
  int32_t StartingHoresEarning = 1;
  int32_t HoresEarningUpdateValue = 1;
  int32_t StartingLevelUpdateValue = 10;
  int32_t LevelUpdateIncreseValue_updateValue = 5;
  int32_t Starting_After_Level_Increse_LevelUpdateIncreseValue = 5;
  // What every shipped track gives (the content must name each field).
  int32_t Starting_LevelValueIncreseValue = 6;
};

}  // namespace paddock
