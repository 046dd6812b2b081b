#include "core/PrefKeys.h"

namespace paddock::keys {

using namespace platform;

// The keys read every frame are resolved once (see PrefKey); the rest are read rarely.

CoinsPref TotalCoins() {
  static const auto key = std::make_shared<const PrefKey>(kTotalCoins);
  return {key, kStartingCoins};
}
IntPref LevelNo() {
  static const auto key = std::make_shared<const PrefKey>(kLevelNo);
  return {key, 1};
}
IntPref TargetLevelNo() {
  static const auto key = std::make_shared<const PrefKey>(kTargetLevelNo);
  return {key, 1};
}
FloatPref LevelPrograss() {
  static const auto key = std::make_shared<const PrefKey>(kLevelPrograss);
  return {key, 0.0f};
}
IntPref LevelPrograssValue() {
  static const auto key = std::make_shared<const PrefKey>(kLevelPrograssValue);
  return {key, 5};
}
IntPref GameTutorial() {
  static const auto key = std::make_shared<const PrefKey>(kGameTutorial);
  return {key, 0};
}
IntPref GiftBoxCounter() {
  static const auto key = std::make_shared<const PrefKey>(kGiftBoxCounter);
  return {key, 0};
}
FlagPref Sound() {
  static const auto key = std::make_shared<const PrefKey>(kSound);
  return {key, true};
}
MusicPref Music() { return {kMusic, true}; }
FlagPref VibrationOn() {
  static const auto key = std::make_shared<const PrefKey>(kVibrationOn);
  return {key, true};
}
IntPref CameraView() {
  static const auto key = std::make_shared<const PrefKey>(kCameraView);
  return {key, 0};
}
TextPref PrivacyAccepted() { return {kPrivacyAccepted, "No"}; }
TextPref Android_UpdateLink() { return {kAndroid_UpdateLink, ""}; }
TextPref Ios_UpdateLink() { return {kIos_UpdateLink, ""}; }

}  // namespace paddock::keys
