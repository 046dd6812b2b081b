#include "race/HoresController.h"

#include <cmath>

#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "core/GameManager.h"
#include "platform/Animator.h"
#include "platform/Navigation.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
const CallName kSlowRun("SlowRun");
const CallName kForward("Forward");
const CallName kTurn("Turn");

constexpr float kFastSpeed = 2.5f;
constexpr float kFastAcceleration = 15;
constexpr float kFastRadius = 3;
constexpr float kSlowAcceleration = 10;
constexpr float kReturnRadius = 0.5f;
constexpr float kDampTime = 0.1f;
}  // namespace

HoresController::HoresController() { BindCall("SlowRun", &HoresController::SlowRun); }

void HoresController::Start() {
  if (Currat_target_pos.sqrMagnitude() < 1e-10f && !Targtes.empty()) {
    Currat_target_pos = Targtes[static_cast<size_t>(poscounter)]->transform.position();
  }
  _TargetRadios = TargetRadios;
  _RandomTargetRadios = RandomTargetRadios;
  agent = GetComponent<NavMeshAgent>();
  animator_ = GetComponent<Animator>();
  if (animator_) {
    forwardId_ = animator_->FloatId(kForward);
    turnId_ = animator_->FloatId(kTurn);
  }
  assert(agent && "HoresController: the horse template needs a NavMeshAgent");
  if (agent) agent->updateRotation = false;
  FastRun();
  CancelInvoke(kSlowRun);
  Invoke(kSlowRun, static_cast<float>(world().random().Range(2, 4)));
}

void HoresController::Update() {
  // Nothing below moves the horse before the agent's step: one world position serves all.
  const Vector3 pos = transform().position();
  float d = Vector3::Distance(pos, Currat_target_pos);
  if (d < TargetRadios) {
    if (DestrildAfterArraiwDestination) {
      mapManagment->mapData.RemoveHorse(this);
      world().Destroy(gameObject());
      return;
    }
    poscounter += 1;
    const int32_t count = static_cast<int32_t>(Targtes.size());
    bool leaving = false;
    if (TempHores && poscounter >= count) {
      poscounter = 0;
      if (Plus_2_Hores_Managment::TimerCounter <= 0) {
        TargetRadios = kReturnRadius;
        _TargetRadios = kReturnRadius;
        Currat_target_pos = SpawnPos->transform.position();
        DestrildAfterArraiwDestination = true;
        leaving = true;
      }
    } else if (poscounter >= count) {
      poscounter = 0;
    }
    if (!leaving) NextDestination();
  }

  if (agent) {
    agent->SetDestination(Currat_target_pos);
    agent->speed = Speed * 2;
    float remaining;
    const Vector3 desired = agent->DesiredVelocityFrom(pos, remaining);
    if (remaining > agent->stoppingDistance)
      Move(desired, Speed);
    else
      Move(Vector3::zero(), 1);
  }

  if (BootTime_Managment::IsActive || IsFastHores) {
    CancelInvoke(kSlowRun);
    FastRun();
    Invoke(kSlowRun, 1);
  }
}

void HoresController::NextDestination() {
  Vector3 w = Targtes[static_cast<size_t>(poscounter)]->transform.position();
  const float r = RandomTargetRadios;
  float x = world().random().Range(w.x - r, w.x + r);  // x is drawn before z
  float z = world().random().Range(w.z - r, w.z + r);
  Currat_target_pos = {x, w.y, z};
}

void HoresController::FastRun() {
  Speed = kFastSpeed;
  if (agent) {
    agent->speed = Speed * 2;
    agent->acceleration = kFastAcceleration;
  }
  TargetRadios = kFastRadius;
  RandomTargetRadios = 0;
}

void HoresController::FastRun(int32_t time) {
  if (GameManager::GameTutorial() == 0 && UiManager::inst && UiManager::inst->Hand)
    UiManager::inst->Hand->SetActive(false);
  FastRun();
  CancelInvoke(kSlowRun);
  Invoke(kSlowRun, static_cast<float>(time));
}

void HoresController::SlowRun() {
  Speed = 1;
  TargetRadios = _TargetRadios;
  RandomTargetRadios = _RandomTargetRadios;
  if (agent) agent->acceleration = kSlowAcceleration;
}

void HoresController::Move(Vector3 move, float speed) {
  float len = move.magnitude();
  if (len > 1) move = len > 1e-5f ? move / len : Vector3::zero();
  Vector3 local = transform().InverseTransformDirection(move);
  m_TurnAmount = std::atan2(local.x, local.z) * speed;
  m_ForwardAmount = local.z * speed;
  if (animator_) {
    float dt = Time::deltaTime();
    animator_->SetFloat(forwardId_, m_ForwardAmount, kDampTime, dt);
    animator_->SetFloat(turnId_, m_TurnAmount, kDampTime, dt);
  }
  ApplyExtraTurnRotation();
}

void HoresController::ApplyExtraTurnRotation() {
  float t = mathf::Clamp01(m_ForwardAmount);
  float rate = m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * t;
  transform().Rotate(0, m_TurnAmount * rate * Time::deltaTime(), 0);
}

}  // namespace paddock
