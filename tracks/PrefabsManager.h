// The registry of templates cloned at run time.
#pragma once

#include "core/Engine.h"

namespace paddock {

class PrefabsManager : public Component {
 public:
  static inline PrefabsManager* inst = nullptr;

  GameObject* Hores = nullptr;        // tag "Hores": every new regular and temporary horse
  GameObject* Big_Hores = nullptr;    // tag "Big_horse"
  GameObject* Black_Hores = nullptr;  // tag "Black_horse"
  GameObject* Fast_Hores = nullptr;   // tag "Fast_horse"
  GameObject* Bonus_Coin = nullptr;
  GameObject* CoinsBlast = nullptr;  // kept for the scene; nothing clones it

  void Awake() override { inst = this; }
  void OnDestroy() override {
    if (inst == this) inst = nullptr;
  }
};

}  // namespace paddock
