// A track's tuning (set by the scene) and its state in the preference store, keyed by
// MapName. No value is cached: every property reads the store on use, and a default that
// names a starting field reads that field at the moment of the read. Only the keys are kept
// (made once per MapName, each remembering its entry), since the main screen and the
// simulator's recorder read several of them every frame.
#pragma once

#include <array>
#include <cstdint>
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

  FlagPref ThisIslocked() const { return FlagPref(Key(Slot::ThisIslocked, keys::track::kThisIslocked), true); }
  IntPref TotalHores() const { return IntPref(Key(Slot::TotalHores, keys::track::kTotalHores), 1); }
  IntPref HoresEarnCoin() const {
    return IntPref(Key(Slot::HoresEarnCoin, keys::track::kHoresEarnCoin), StartingHoresEarning);
  }
  IntPref CurrantLevel() const { return IntPref(Key(Slot::CurrantLevel, keys::track::kCurrantLevel), 1); }
  IntPref LevelUpdateValue() const {
    return IntPref(Key(Slot::LevelUpdateValue, keys::track::kLevelUpdateValue), StartingLevelUpdateValue);
  }
  IntPref LevelUpdateIncreseValue() const {
    return IntPref(Key(Slot::LevelUpdateIncreseValue, keys::track::kLevelUpdateIncreseValue),
                   LevelUpdateIncreseValue_updateValue);
  }
  IntPref After_Level_Increse_LevelUpdateIncreseValue() const {
    return IntPref(Key(Slot::After_Level_Increse_LevelUpdateIncreseValue,
                       keys::track::kAfter_Level_Increse_LevelUpdateIncreseValue),
                   Starting_After_Level_Increse_LevelUpdateIncreseValue);
  }
  IntPref LevelValueIncreseValue() const {
    return IntPref(Key(Slot::LevelValueIncreseValue, keys::track::kLevelValueIncreseValue),
                   Starting_LevelValueIncreseValue);
  }
  IntPref TargetLevelIndex() const { return IntPref(Key(Slot::TargetLevelIndex, keys::track::kTargetLevelIndex), 0); }
  IntPref WasTargetLevel() const { return IntPref(Key(Slot::WasTargetLevel, keys::track::kWasTargetLevel), 1); }
  RatingPref MapRate() const { return RatingPref(Key(Slot::MapRate, keys::track::kMapRate), 0.0); }
  FlagPref RatingIsFiveStar() const {
    return FlagPref(Key(Slot::RatingIsFiveStar, keys::track::kRatingIsFiveStar), false);
  }
  IntPref CurrantSpeedBonus() const {
    return IntPref(Key(Slot::CurrantSpeedBonus, keys::track::kCurrantSpeedBonus), 5);
  }
  IntPref CurrantSpeedBonus_Increse_Value() const {
    return IntPref(Key(Slot::CurrantSpeedBonus_Increse_Value, keys::track::kCurrantSpeedBonus_Increse_Value), 5);
  }
  IntPref CurrantSpeedBonus_sliderValue() const {
    return IntPref(Key(Slot::CurrantSpeedBonus_slider, keys::track::kCurrantSpeedBonus_slider), 0);
  }
  IntPref CurrantSpeedBonus_StarSliderValue() const {
    return IntPref(Key(Slot::CurrantSpeedBonus_StarValue, keys::track::kCurrantSpeedBonus_StarValue), 0);
  }

  // Removes one horse from AllHoresList (a temporary horse leaving the track).
  void RemoveHorse(HoresController* horse);
  // Horses in AllHoresList that are not temporary.
  int RegularHorseCount() const;

 private:
  // One slot per stored property, so that a read finds its key without comparing texts.
  enum class Slot : uint8_t {
    ThisIslocked,
    TotalHores,
    HoresEarnCoin,
    CurrantLevel,
    LevelUpdateValue,
    LevelUpdateIncreseValue,
    After_Level_Increse_LevelUpdateIncreseValue,
    LevelValueIncreseValue,
    TargetLevelIndex,
    WasTargetLevel,
    MapRate,
    RatingIsFiveStar,
    CurrantSpeedBonus,
    CurrantSpeedBonus_Increse_Value,
    CurrantSpeedBonus_slider,
    CurrantSpeedBonus_StarValue,
    Count
  };
  // The key of `suffix` for the current MapName, looked up on first use (keys are interned,
  // so one kept past a rename or past the track's life stays sound).
  const PrefKey& Key(Slot slot, const char* suffix) const {
    const PrefKey* key = keys_[static_cast<size_t>(slot)];
    if (key && keys::SameText(keysFor_, MapName)) return *key;
    return MakeKey(slot, suffix);
  }
  const PrefKey& MakeKey(Slot slot, const char* suffix) const;
  mutable std::string keysFor_;                                                  // the MapName the slots were made for
  mutable std::array<const PrefKey*, static_cast<size_t>(Slot::Count)> keys_{};  // interned
};

}  // namespace paddock
