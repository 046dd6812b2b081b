#include "core/PrefKeys.h"

namespace paddock::keys {

using namespace platform;

CoinsPref TotalCoins() { return {kTotalCoins, kStartingCoins}; }
IntPref LevelNo() { return {kLevelNo, 1}; }
IntPref TargetLevelNo() { return {kTargetLevelNo, 1}; }
FloatPref LevelPrograss() { return {kLevelPrograss, 0.0f}; }
IntPref LevelPrograssValue() { return {kLevelPrograssValue, 5}; }
IntPref GameTutorial() { return {kGameTutorial, 0}; }
IntPref GiftBoxCounter() { return {kGiftBoxCounter, 0}; }
FlagPref Sound() { return {kSound, true}; }
MusicPref Music() { return {kMusic, true}; }
FlagPref VibrationOn() { return {kVibrationOn, true}; }
IntPref CameraView() { return {kCameraView, 0}; }
TextPref PrivacyAccepted() { return {kPrivacyAccepted, "No"}; }
TextPref Android_UpdateLink() { return {kAndroid_UpdateLink, ""}; }
TextPref Ios_UpdateLink() { return {kIos_UpdateLink, ""}; }

}  // namespace paddock::keys
