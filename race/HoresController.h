// One running horse: steers from waypoint to waypoint with a little random spread, in a
// fast or a slow phase, feeds its animator and turns itself (the agent moves it but does not
// rotate it). A temporary horse leaves at the end of its lap once the two-horses boost is
// over: it runs back to the spawn point and is removed there.
#pragma once

#include <vector>

#include "core/Engine.h"
#include "platform/SharedList.h"
#include "race/HorseTuning.h"

namespace paddock {

class MapManagment;

class HoresController : public Component, public HorseTuning {
 public:
  HoresController();

  // In declaration order, as the templates and the snapshot know them; the template's tuning
  // (IsFastHores, TargetRadios, RandomTargetRadios, poscounter) is the HorseTuning base.
  MapManagment* mapManagment = nullptr;
  // The track's course, shared by every horse on it: reads like the vector it was, and
  // assigning a vector gives this horse a course of its own.
  SharedList<GameObject*> Targtes;
  GameObject* SpawnPos = nullptr;
  Vector3 Currat_target_pos{};
  bool TempHores = false;
  float _TargetRadios = 0;
  float _RandomTargetRadios = 0;
  float Speed = 1;
  float m_MovingTurnSpeed = 360;
  float m_StationaryTurnSpeed = 180;
  NavMeshAgent* agent = nullptr;
  bool DestrildAfterArraiwDestination = false;
  float m_TurnAmount = 0;
  float m_ForwardAmount = 0;

  void Start() override;
  void Update() override;

  void FastRun();
  void FastRun(int32_t time);
  void SlowRun();
  void Move(Vector3 move, float speed);
  void ApplyExtraTurnRotation();

 private:
  void NextDestination();
  Animator* animator_ = nullptr;
  int forwardId_ = 0, turnId_ = 0;
};

}  // namespace paddock
