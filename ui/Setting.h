// The settings panel: sound effects, music and vibration, each stored as the player sets it.
#pragma once

#include "core/Engine.h"

namespace paddock {

class Setting : public Component {
 public:
  Toggle* sount_toggle = nullptr;
  Toggle* Music_toggle = nullptr;
  Toggle* Vibration_toggle = nullptr;

  // The panel's first showing: the switches take the stored settings.
  void Awake() override;

  void Sound_Toggle_press();
  void Music_Toggle_press();
  void Vibration_Toggle_press();
  void FacebookLogin_btn() {}

  void OnCloned(const CloneMap& map) override {
    map.Remap(sount_toggle);
    map.Remap(Music_toggle);
    map.Remap(Vibration_toggle);
  }

  // What switching vibration on lets the player feel.
  static constexpr int kVibrateMilliseconds = 50;
};

}  // namespace paddock
