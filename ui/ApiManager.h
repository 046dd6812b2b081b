// The hook for a remote service: told when the player buys a track. The game has no such
// service, so the call ends at once.
#pragma once

#include "core/Engine.h"

namespace paddock {

class ApiManager : public Component {
 public:
  static inline ApiManager* inst = nullptr;

  void Awake() override { inst = this; }
  void OnDestroy() override {
    if (inst == this) inst = nullptr;
  }

  // `Mapno` counts tracks from 1.
  void UnlockMap(int32_t Mapno) { (void)Mapno; }
};

}  // namespace paddock
