#include "ui/Setting.h"

#include "platform/Device.h"
#include "platform/UI.h"
#include "ui/AudioManager.h"

namespace paddock {

void Setting::Awake() {
  // Showing the stored state is not a change: nothing is stored, played or felt here.
  if (sount_toggle) sount_toggle->SetIsOnWithoutNotify(AudioManager::SoundOn());
  if (Music_toggle) Music_toggle->SetIsOnWithoutNotify(AudioManager::MusicOn());
  // The vibration switch shows the stored setting too; a switch that showed the scene's
  // state could read "on" while vibration is off.
  if (Vibration_toggle) Vibration_toggle->SetIsOnWithoutNotify(Handheld::vibrationOn());
}

void Setting::Sound_Toggle_press() {
  if (sount_toggle) AudioManager::SoundOn() = sount_toggle->isOn();
}

void Setting::Music_Toggle_press() {
  if (!Music_toggle) return;
  AudioManager::MusicOn() = Music_toggle->isOn();
  if (AudioManager::Inst) AudioManager::Inst->MPlay(AudioManager::kBackgroundMusic);
}

void Setting::Vibration_Toggle_press() {
  if (!Vibration_toggle) return;
  Handheld::SetVibrationOn(Vibration_toggle->isOn());
  Handheld::Vibrate(kVibrateMilliseconds);
}

}  // namespace paddock
