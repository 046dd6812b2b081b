// One running horse: steers from waypoint to waypoint with a little random spread, in a
// fast or a slow phase, feeds its animator and turns itself (the agent moves it but does not
// rotate it). A temporary horse leaves at the end of its lap once the two-horses boost is
// over: it runs back to the spawn point and is removed there.
//
// Once started, a horse runs in the engine's herd (platform/Herd.h): its frame is one row of
// a flat pass, and the fields below are views onto that row (read and written through
// accessors of the same names). What an arrival means stays here (Arrived).
#pragma once

#include <vector>

#include "core/Engine.h"
#include "platform/Herd.h"
#include "platform/SharedList.h"
#include "race/HorseTuning.h"

namespace paddock {

class MapManagment;

class HoresController : public Component, public RunnerDriver {
 public:
  HoresController();

  // The template's tuning, as the content gives it.
  void SetTuning(const HorseTuning& t);

  // In declaration order, as the templates and the snapshot know them.
  bool& IsFastHores() { return drive().alwaysFast; }
  float& TargetRadios() { return drive().radius; }        // arrival radius
  float& RandomTargetRadios() { return drive().spread; }  // spread of each destination
  int32_t& poscounter() { return drive().counter; }       // the waypoint it heads for
  MapManagment* mapManagment = nullptr;
  // The track's course, shared by every horse on it: reads like the vector it was, and
  // assigning a vector gives this horse a course of its own.
  SharedList<GameObject*> Targtes;
  GameObject* SpawnPos = nullptr;
  Vector3& Currat_target_pos() { return drive().target; }
  bool TempHores = false;
  float& _TargetRadios() { return drive().slowRadius; }
  float& _RandomTargetRadios() { return drive().slowSpread; }
  float& Speed() { return drive().gait; }
  float& m_MovingTurnSpeed() { return drive().movingTurnSpeed; }
  float& m_StationaryTurnSpeed() { return drive().stationaryTurnSpeed; }
  NavMeshAgent* agent = nullptr;
  bool& DestrildAfterArraiwDestination() { return drive().leaving; }
  float& m_TurnAmount() { return drive().turnAmount; }
  float& m_ForwardAmount() { return drive().forwardAmount; }

  bool IsFastHores() const { return drive().alwaysFast; }
  float TargetRadios() const { return drive().radius; }
  float RandomTargetRadios() const { return drive().spread; }
  int32_t poscounter() const { return drive().counter; }
  Vector3 Currat_target_pos() const { return drive().target; }
  float Speed() const { return drive().gait; }
  bool DestrildAfterArraiwDestination() const { return drive().leaving; }

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  void FastRun();
  void FastRun(int32_t time);
  void SlowRun();
  // Steers by a wanted move at a speed factor, as a frame does (in the herd).
  void Move(Vector3 move, float speed);

  bool Arrived() override;

  // The gaits every horse runs in.
  static const HerdRules& Rules();

 private:
  void NextDestination();
  void JoinHerd();
  void LeaveHerd();
  // The slow phase begins in `delay` seconds (instead of any earlier plan).
  void SlowRunIn(float delay);
  Animator* animator_ = nullptr;
  int forwardId_ = 0, turnId_ = 0;
};

}  // namespace paddock
