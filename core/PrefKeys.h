// Every stored key of the game with its kind and default, in one place. Global keys are
// functions returning a handle on the current store; per-track and per-mega-horse keys are
// suffixes that the owner appends to its own prefix (a track's MapName, or the track's scene
// object name followed by the mega horse's Name), with no separator.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/StoredValue.h"

namespace paddock::keys {

// The first and the last `sizeof(Word)` bytes of two texts of one length n, Word <= n <= 2 Word.
template <class Word>
bool SameEnds(const char* p, const char* q, size_t n) {
  Word p0, p1, q0, q1;
  std::memcpy(&p0, p, sizeof(Word));
  std::memcpy(&q0, q, sizeof(Word));
  std::memcpy(&p1, p + n - sizeof(Word), sizeof(Word));
  std::memcpy(&q1, q + n - sizeof(Word), sizeof(Word));
  return p0 == q0 && p1 == q1;
}

// Whether two texts read the same. A kept key checks on every read that the name it was made
// from still reads so; names are a few bytes, compared here in two overlapping loads each
// instead of a call into the C library.
inline bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) return SameEnds<uint64_t>(a.data(), b.data(), n);
  if (n >= 4 && n < 8) return SameEnds<uint32_t>(a.data(), b.data(), n);
  return std::memcmp(a.data(), b.data(), n) == 0;
}

constexpr const char* kTotalCoins = "TotalCoins";
constexpr const char* kLevelNo = "LevelNo";
constexpr const char* kTargetLevelNo = "TargetLevelNo";
constexpr const char* kLevelPrograss = "LevelPrograss";
constexpr const char* kLevelPrograssValue = "LevelPrograssValue";
constexpr const char* kGameTutorial = "GameTutorial";
constexpr const char* kGiftBoxCounter = "GiftBoxCounter";
constexpr const char* kSound = "Sound";
constexpr const char* kMusic = "Music";
constexpr const char* kVibrationOn = "VibrationOn";
constexpr const char* kCameraView = "CameraView";
constexpr const char* kPrivacyAccepted = "PrivacyAccepted";
// The moment the application last quit, as a time stamp text (see TargetTime).
constexpr const char* kOffLineGameEarnig = "OffLineGameEarnig";
constexpr const char* kAndroid_UpdateLink = "Android_UpdateLink";
constexpr const char* kIos_UpdateLink = "Ios_UpdateLink";

constexpr int64_t kStartingCoins = 8;

// The keys read every frame (by every track, the main screen, the automatic player) are
// resolved once and read inline: a handle on an interned key owns nothing, so making one
// and reading it folds down to the store's remembered entry.
inline platform::CoinsPref TotalCoins() {  // 8
  static const platform::PrefKey& key = platform::InternedKey(kTotalCoins);
  return {key, kStartingCoins};
}
inline platform::IntPref LevelNo() {  // 1
  static const platform::PrefKey& key = platform::InternedKey(kLevelNo);
  return {key, 1};
}
inline platform::IntPref TargetLevelNo() {  // 1
  static const platform::PrefKey& key = platform::InternedKey(kTargetLevelNo);
  return {key, 1};
}
inline platform::FloatPref LevelPrograss() {  // 0
  static const platform::PrefKey& key = platform::InternedKey(kLevelPrograss);
  return {key, 0.0f};
}
inline platform::IntPref LevelPrograssValue() {  // 5
  static const platform::PrefKey& key = platform::InternedKey(kLevelPrograssValue);
  return {key, 5};
}
inline platform::IntPref GameTutorial() {  // 0
  static const platform::PrefKey& key = platform::InternedKey(kGameTutorial);
  return {key, 0};
}
inline platform::IntPref GiftBoxCounter() {  // 0
  static const platform::PrefKey& key = platform::InternedKey(kGiftBoxCounter);
  return {key, 0};
}
platform::FlagPref Sound();               // on
platform::MusicPref Music();              // on
platform::FlagPref VibrationOn();         // on
platform::IntPref CameraView();           // 0
platform::TextPref PrivacyAccepted();     // "No"
platform::TextPref Android_UpdateLink();  // empty
platform::TextPref Ios_UpdateLink();      // empty

// Suffixes after a track's MapName. Defaults that name a starting field of the track are
// that field's value at the moment of the read, so they live with the track data.
namespace track {
constexpr const char* kThisIslocked = "ThisIslocked";          // flag, 1
constexpr const char* kTotalHores = "TotalHores";              // int, 1; its presence marks spawned horses
constexpr const char* kHoresEarnCoin = "HoresEarnCoin";        // int, StartingHoresEarning
constexpr const char* kCurrantLevel = "CurrantLevel";          // int, 1
constexpr const char* kLevelUpdateValue = "LevelUpdateValue";  // int, StartingLevelUpdateValue
constexpr const char* kLevelUpdateIncreseValue = "LevelUpdateIncreseValue";  // int, LevelUpdateIncreseValue_updateValue
constexpr const char* kAfter_Level_Increse_LevelUpdateIncreseValue =
    "After_Level_Increse_LevelUpdateIncreseValue";  // int, Starting_After_Level_Increse_LevelUpdateIncreseValue
constexpr const char* kLevelValueIncreseValue = "LevelValueIncreseValue";  // int, Starting_LevelValueIncreseValue
constexpr const char* kTargetLevelIndex = "TargetLevelIndex";              // int, 0
constexpr const char* kWasTargetLevel = "WasTargetLevel";                  // int, 1
constexpr const char* kMapRate = "MapRate";                                // rating text, 0
constexpr const char* kRatingIsFiveStar = "RatingIsFiveStar";              // flag, 0
constexpr const char* kCurrantSpeedBonus = "CurrantSpeedBonus";            // int, 5
constexpr const char* kCurrantSpeedBonus_Increse_Value = "CurrantSpeedBonus_Increse_Value";  // int, 5
// The properties behind these two are CurrantSpeedBonus_sliderValue and
// CurrantSpeedBonus_StarSliderValue: the stored names are shorter than the properties.
constexpr const char* kCurrantSpeedBonus_slider = "CurrantSpeedBonus_slider";        // int, 0
constexpr const char* kCurrantSpeedBonus_StarValue = "CurrantSpeedBonus_StarValue";  // int, 0
}  // namespace track

// Suffixes after the track's scene object name and the mega horse's Name.
namespace mega {
constexpr const char* kCurrantValue = "CurrantValue";  // int, 0
constexpr const char* kIsClailed = "IsClailed";        // flag, 0
}  // namespace mega

}  // namespace paddock::keys
