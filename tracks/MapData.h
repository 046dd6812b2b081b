// A track's tuning (set by the scene) and its state in the preference store, keyed by
// MapName. No value is cached: every property reads the store on use, and a default that
// names a starting field reads that field at the moment of the read. Only the keys are kept
// (made once per MapName, each remembering its entry), since the main screen reads several
// of them every frame.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/PrefKeys.h"
#include "megahorses/MagaHores.h"
#include "tracks/TrackTuning.h"

namespace paddock {

class HoresController;

struct MapData : TrackTuning {
  std::vector<MagaHores> MagaHoresList;
  // Every regular horse the track can earn: the first, one per target level, one per mega horse.
  int32_t MostHorses(size_t targetLevels) const {
    return static_cast<int32_t>(1 + targetLevels + MagaHoresList.size());
  }
  std::vector<HoresController*> AllHoresList;  // the horses running now; never stored as such

  FlagPref ThisIslocked() const { return FlagPref(Key(keys::track::kThisIslocked), true); }
  IntPref TotalHores() const { return IntPref(Key(keys::track::kTotalHores), 1); }
  IntPref HoresEarnCoin() const { return IntPref(Key(keys::track::kHoresEarnCoin), StartingHoresEarning); }
  IntPref CurrantLevel() const { return IntPref(Key(keys::track::kCurrantLevel), 1); }
  IntPref LevelUpdateValue() const { return IntPref(Key(keys::track::kLevelUpdateValue), StartingLevelUpdateValue); }
  IntPref LevelUpdateIncreseValue() const {
    return IntPref(Key(keys::track::kLevelUpdateIncreseValue), LevelUpdateIncreseValue_updateValue);
  }
  IntPref After_Level_Increse_LevelUpdateIncreseValue() const {
    return IntPref(Key(keys::track::kAfter_Level_Increse_LevelUpdateIncreseValue),
                   Starting_After_Level_Increse_LevelUpdateIncreseValue);
  }
  IntPref LevelValueIncreseValue() const {
    return IntPref(Key(keys::track::kLevelValueIncreseValue), Starting_LevelValueIncreseValue);
  }
  IntPref TargetLevelIndex() const { return IntPref(Key(keys::track::kTargetLevelIndex), 0); }
  IntPref WasTargetLevel() const { return IntPref(Key(keys::track::kWasTargetLevel), 1); }
  RatingPref MapRate() const { return RatingPref(Key(keys::track::kMapRate), 0.0); }
  FlagPref RatingIsFiveStar() const { return FlagPref(Key(keys::track::kRatingIsFiveStar), false); }
  IntPref CurrantSpeedBonus() const { return IntPref(Key(keys::track::kCurrantSpeedBonus), 5); }
  IntPref CurrantSpeedBonus_Increse_Value() const {
    return IntPref(Key(keys::track::kCurrantSpeedBonus_Increse_Value), 5);
  }
  IntPref CurrantSpeedBonus_sliderValue() const { return IntPref(Key(keys::track::kCurrantSpeedBonus_slider), 0); }
  IntPref CurrantSpeedBonus_StarSliderValue() const {
    return IntPref(Key(keys::track::kCurrantSpeedBonus_StarValue), 0);
  }

  // Removes one horse from AllHoresList (a temporary horse leaving the track).
  void RemoveHorse(HoresController* horse);
  // Horses in AllHoresList that are not temporary.
  int RegularHorseCount() const;

 private:
  // The key of `suffix` for the current MapName. Keys made for an earlier name stay (a handle
  // may still hold one) but are not found again.
  std::shared_ptr<const PrefKey> Key(const char* suffix) const;
  struct KeyFor {
    std::string mapName;
    const char* suffix;
    std::shared_ptr<const PrefKey> key;
  };
  mutable std::deque<KeyFor> keys_;
};

}  // namespace paddock
