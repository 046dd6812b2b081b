#include "ui/Setting.h"

#include "core/SceneReferences.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "ui/AudioManager.h"

namespace paddock {

void Setting::Awake() {
  RequireSceneReferences(*this, "Setting",
                         {PADDOCK_REF(sount_toggle), PADDOCK_REF(Music_toggle), PADDOCK_REF(Vibration_toggle)});
  // Showing the stored state is not a change: nothing is stored, played or felt here.
  sount_toggle->SetIsOnWithoutNotify(AudioManager::SoundOn());
  Music_toggle->SetIsOnWithoutNotify(AudioManager::MusicOn());
  // The vibration switch shows the stored setting too; a switch that showed the scene's
  // state could read "on" while vibration is off.
  Vibration_toggle->SetIsOnWithoutNotify(Handheld::vibrationOn());
}

void Setting::Sound_Toggle_press() { AudioManager::SoundOn() = sount_toggle->isOn(); }

void Setting::Music_Toggle_press() {
  AudioManager::MusicOn() = Music_toggle->isOn();
  if (AudioManager::Inst) AudioManager::Inst->MPlay(AudioManager::kBackgroundMusic);
}

void Setting::Vibration_Toggle_press() {
  Handheld::SetVibrationOn(Vibration_toggle->isOn());
  Handheld::Vibrate(kVibrateMilliseconds);
}

}  // namespace paddock
