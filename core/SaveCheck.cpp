#include "core/SaveCheck.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "platform/Prefs.h"
#include "tracks/MapManagment.h"

namespace paddock {

namespace {

constexpr int kLastTutorialStage = 10;

void Report(const std::string& key, const std::string& problem) {
  Debug::LogError("saved value \"" + key + "\" " + problem);
}

// A key written with another kind than the game reads reads as its default; say so once.
void CheckKind(const std::string& key, PrefKind expected) {
  const PrefValue* v = Prefs().Find(key);
  if (!v || KindOf(*v) == expected) return;
  static const char* const kNames[] = {"an integer", "a float", "a text"};
  Report(key, std::string("holds ") + kNames[static_cast<int>(KindOf(*v))] + " where " +
                  kNames[static_cast<int>(expected)] + " is expected; it reads as its default");
}

void CheckTrack(const GameManager& gm, const MapManagment& track) {
  const MapData& d = track.mapData;
  const std::string& n = d.MapName;
  for (const char* suffix :
       {keys::track::kThisIslocked, keys::track::kTotalHores, keys::track::kCurrantLevel, keys::track::kHoresEarnCoin,
        keys::track::kLevelUpdateValue, keys::track::kTargetLevelIndex})
    CheckKind(n + suffix, PrefKind::Int);
  CheckKind(n + keys::track::kMapRate, PrefKind::String);

  // Horses come only from the first spawn, one per target level and one per mega horse, so
  // no real save holds more; an absurd count would spawn without end. (The level-up and the
  // claim add none past this, or the target levels and mega horses still to come would add
  // theirs on top of a count cut back here.)
  const int32_t most = d.MostHorses(gm.MapTargetLevelList.size());
  if (HasKey(n + keys::track::kTotalHores)) {
    const int32_t horses = d.TotalHores();
    if (horses < 1 || horses > most) {
      const int32_t safe = horses < 1 ? 1 : most;
      Report(n + keys::track::kTotalHores, "is " + std::to_string(horses) + ", outside 1.." + std::to_string(most) +
                                               "; the track keeps " + std::to_string(safe));
      d.TotalHores() = safe;
    }
  }
  if (const int32_t level = d.CurrantLevel(); level < 1) {
    Report(n + keys::track::kCurrantLevel, "is " + std::to_string(level) + "; the track starts again at level 1");
    d.CurrantLevel() = 1;
  }
  if (const int32_t price = d.LevelUpdateValue(); price < 0) {
    // A negative price would pay the player for each level-up.
    const int32_t safe = std::max(d.StartingLevelUpdateValue, 0);
    Report(n + keys::track::kLevelUpdateValue,
           "is " + std::to_string(price) + ", a negative price; the next level-up costs " + std::to_string(safe));
    d.LevelUpdateValue() = safe;
  }
  const double rate = d.MapRate();
  if (!std::isfinite(rate) || rate < 0) {
    Report(n + keys::track::kMapRate, "is not a rating; it starts again from 0");
    d.MapRate() = 0.0;
  }
}

}  // namespace

void CheckSave(const GameManager& gm) {
  using namespace keys;
  for (const std::string& key :
       {LevelNo().key(), TargetLevelNo().key(), LevelPrograssValue().key(), GameTutorial().key(),
        GiftBoxCounter().key(), Sound().key(), VibrationOn().key(), CameraView().key()})
    CheckKind(key, PrefKind::Int);
  CheckKind(LevelPrograss().key(), PrefKind::Float);
  CheckKind(TotalCoins().key(), PrefKind::String);

  // Reading reports a total that is not a number, and the default stands in for it.
  if (const int64_t coins = TotalCoins(); coins < 0) {
    Report(TotalCoins().key(), "is " + std::to_string(coins) + ", below 0; the player starts again from 0 coins");
    TotalCoins() = 0;
  }

  if (const int32_t level = LevelNo(); level < 1) {
    Report(LevelNo().key(), "is " + std::to_string(level) + "; the player starts again at level 1");
    LevelNo() = 1;
  }
  if (const int32_t stage = GameTutorial(); stage < 0 || stage > kLastTutorialStage) {
    const int32_t safe = stage < 0 ? 0 : kLastTutorialStage;
    Report(GameTutorial().key(),
           "is " + std::to_string(stage) + ", outside 0..10; the tutorial goes on at " + std::to_string(safe));
    GameTutorial() = safe;
  }
  if (const int32_t view = CameraView(); view < 0 || view > 4) {
    // The views stay dark until the camera button is pressed, which selects view 0.
    Report(CameraView().key(), "is " + std::to_string(view) + ", outside 0..4; no view shows until the camera button");
  }
  for (const MapManagment* track : gm.AllMapList) CheckTrack(gm, *track);
}

}  // namespace paddock
