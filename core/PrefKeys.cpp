#include "core/PrefKeys.h"

namespace paddock::keys {

using namespace platform;

// The keys read every frame are resolved once (see PrefKey); the rest are read rarely.

CoinsPref TotalCoins() {
  static const PrefKey& key = InternedKey(kTotalCoins);
  return {key, kStartingCoins};
}
IntPref LevelNo() {
  static const PrefKey& key = InternedKey(kLevelNo);
  return {key, 1};
}
IntPref TargetLevelNo() {
  static const PrefKey& key = InternedKey(kTargetLevelNo);
  return {key, 1};
}
FloatPref LevelPrograss() {
  static const PrefKey& key = InternedKey(kLevelPrograss);
  return {key, 0.0f};
}
IntPref LevelPrograssValue() {
  static const PrefKey& key = InternedKey(kLevelPrograssValue);
  return {key, 5};
}
IntPref GameTutorial() {
  static const PrefKey& key = InternedKey(kGameTutorial);
  return {key, 0};
}
IntPref GiftBoxCounter() {
  static const PrefKey& key = InternedKey(kGiftBoxCounter);
  return {key, 0};
}
FlagPref Sound() {
  static const PrefKey& key = InternedKey(kSound);
  return {key, true};
}
MusicPref Music() { return {kMusic, true}; }
FlagPref VibrationOn() {
  static const PrefKey& key = InternedKey(kVibrationOn);
  return {key, true};
}
IntPref CameraView() {
  static const PrefKey& key = InternedKey(kCameraView);
  return {key, 0};
}
TextPref PrivacyAccepted() { return {kPrivacyAccepted, "No"}; }
TextPref Android_UpdateLink() { return {kAndroid_UpdateLink, ""}; }
TextPref Ios_UpdateLink() { return {kIos_UpdateLink, ""}; }

}  // namespace paddock::keys
