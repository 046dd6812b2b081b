#include "core/PrefKeys.h"

namespace paddock::keys {

using namespace platform;

// Read now and then: resolved once (see PrefKey) or looked up by their text.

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
