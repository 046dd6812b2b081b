// The finish line of a track: the one place where laps turn into coins and experience.
// Foot, beside it, plays a small effect whenever anything enters its trigger.
#pragma once

#include "core/Engine.h"

namespace paddock {

class MapManagment;

class FinishPoint : public Component {
 public:
  MapManagment* mapManagment = nullptr;
  GameObject* Ps_right = nullptr;  // shown only during double experience
  GameObject* Ps_Left = nullptr;

  void OnTriggerEnter(Collider& other) override;
  void Update() override;
  void HoresEarning(bool Double);

  // Where the floating coin label appears, above the line.
  static constexpr float kLabelHeight = 5;
  // A crossing pays this many times the track's coin value, and during the one-minute
  // double earning twice as many.
  static constexpr int64_t kEarningFactor = 2;
  static constexpr int64_t kDoubleEarningFactor = 4;
};

class Foot : public Component {
 public:
  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
  void OnCloned(const CloneMap& map) override { map.Remap(effect_); }

 private:
  ParticleSystem* effect_ = nullptr;
};

}  // namespace paddock
