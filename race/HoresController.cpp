/*
 * Decides what a horse does on reaching its target and when it changes between the fast and the
 * slow gait. Start fills an unset target, keeps the tuned radius and spread as slow-phase values,
 * starts fast and joins the herd; from then on Update hands the frame to the horse's row. Arrived
 * moves the waypoint counter on and draws the next destination, or sends a temporary horse home. A
 * planned slow phase is kept in the herd row while the horse is in the herd and in the scheduler
 * while it is out, and JoinHerd and LeaveHerd carry it across.
 */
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

constexpr float kReturnRadius = 0.5f;
}  // namespace

const HerdRules& HoresController::Rules() {
  static const HerdRules rules = [] {
    HerdRules r;
    r.fastGait = 2.5f;
    r.fastAcceleration = 15;
    r.fastRadius = 3;
    r.slowGait = 1;
    r.slowAcceleration = 10;
    r.dampTime = 0.1f;
    // The boost-time boost holds every horse fast, until a second after it ends.
    r.holdSeconds = 1;
    r.holdAll = &BootTime_Managment::IsActive;
    return r;
  }();
  return rules;
}

HoresController::HoresController() { BindCall("SlowRun", &HoresController::SlowRun); }

// Has to run before Start, which copies the radius and spread into the slow-phase values once; a
// later call would not reach those copies.
void HoresController::SetTuning(const HorseTuning& t) {
  DriveState& d = drive();
  d.alwaysFast = t.IsFastHores;
  d.radius = t.TargetRadios;
  d.spread = t.RandomTargetRadios;
  d.counter = t.poscounter;
}

void HoresController::Start() {
  DriveState& d = drive();
  if (d.target.sqrMagnitude() < 1e-10f && !Targtes.empty()) {
    d.target = Targtes[static_cast<size_t>(d.counter)]->transform.position();
  }
  d.slowRadius = d.radius;
  d.slowSpread = d.spread;
  agent = GetComponent<NavMeshAgent>();
  animator_ = GetComponent<Animator>();
  if (animator_) {
    forwardId_ = animator_->FloatId(kForward);
    turnId_ = animator_->FloatId(kTurn);
  }
  assert(agent && "HoresController: the horse template needs a NavMeshAgent");
  if (agent) agent->updateRotation() = false;
  FastRun();
  const float delay = static_cast<float>(world().random().Range(2, 4));
  // Joining comes before SlowRunIn so that the delay is written into the herd row; the animator
  // ids above are ready because Join takes them.
  JoinHerd();
  SlowRunIn(delay);
}

void HoresController::OnEnable() {
  // Back after a pause (its track shown again): Start put it in the herd the first time.
  if (started()) JoinHerd();
}

void HoresController::OnDisable() { LeaveHerd(); }

void HoresController::JoinHerd() {
  if (herded() || !agent || !isActiveAndEnabled()) return;
  // A slow phase planned while it was out comes into the row.
  double slowAt = std::numeric_limits<double>::infinity();
  // The pending call is cancelled once its due time is taken over, otherwise the slow phase would
  // come from both the scheduler and the row.
  if (world().scheduler().PendingDue(*this, kSlowRun, slowAt)) CancelInvoke(kSlowRun);
  Herd& herd = world().Service<Herd>();
  herd.SetRules(Rules());
  herd.slowAt(herd.Join(*this, *this, drive(), *agent, animator_, forwardId_, turnId_)) = slowAt;
}

void HoresController::LeaveHerd() {
  if (!herded()) return;
  // Read before Leave, which gives the row up. Infinity stands for no planned slow phase.
  const double slowAt = herd_->slowAt(herdRow_);
  herd_->Leave(herdRow_);
  // Outside the herd the slow phase is a scheduled call, as for any component.
  if (std::isfinite(slowAt)) world().scheduler().Schedule(*this, kSlowRun, slowAt, 0);
}

void HoresController::SlowRunIn(float delay) {
  CancelInvoke(kSlowRun);
  if (herded())
    herd_->slowAt(herdRow_) = world().time() + delay;
  else
    Invoke(kSlowRun, delay);
}

void HoresController::Update() {
  if (herded()) {
    herd_->Drive(herdRow_, Time::deltaTime());
    return;
  }
  // Without an agent there is no herd to run in: only the waypoints and the gait move on.
  const Vector3 pos = transform().position();
  // A false from Arrived means the horse has just been destroyed, so nothing more is done with it
  // this frame.
  if (Vector3::Distance(pos, drive().target) < drive().radius && !Arrived()) return;
  if (BootTime_Managment::IsActive || drive().alwaysFast) {
    FastRun();
    SlowRunIn(Rules().holdSeconds);
  }
}

void HoresController::Move(Vector3 move, float speed) {
  if (herded()) herd_->Steer(herdRow_, move, speed, Time::deltaTime());
}

bool HoresController::Arrived() {
  DriveState& d = drive();
  if (d.leaving) {
    mapManagment->mapData.RemoveHorse(this);
    world().Destroy(gameObject());
    return false;
  }
  d.counter += 1;
  const int32_t count = static_cast<int32_t>(Targtes.size());
  bool leaving = false;
  // With 6 waypoints, a counter going from 5 to 6 ends the lap and returns to 0. A temporary horse
  // then heads for the spawn point if the boost's counter has run out, and otherwise runs another
  // lap; its next arrival with leaving set removes it.
  if (TempHores && d.counter >= count) {
    d.counter = 0;
    if (Plus_2_Hores_Managment::TimerCounter <= 0) {
      d.radius = kReturnRadius;
      d.slowRadius = kReturnRadius;
      d.target = SpawnPos->transform.position();
      d.leaving = true;
      leaving = true;
    }
  } else if (d.counter >= count) {
    d.counter = 0;
  }
  if (!leaving) NextDestination();
  return true;
}

void HoresController::NextDestination() {
  DriveState& d = drive();
  Vector3 w = Targtes[static_cast<size_t>(d.counter)]->transform.position();
  const float r = d.spread;
  float x = world().random().Range(w.x - r, w.x + r);  // x is drawn before z
  float z = world().random().Range(w.z - r, w.z + r);
  d.target = {x, w.y, z};
}

void HoresController::FastRun() { Rules().Fast(drive(), agent ? &agent->state() : nullptr); }

void HoresController::FastRun(int32_t time) {
  if (GameManager::GameTutorial() == 0 && UiManager::inst && UiManager::inst->Hand)
    UiManager::inst->Hand->SetActive(false);
  FastRun();
  SlowRunIn(static_cast<float>(time));
}

void HoresController::SlowRun() { Rules().Slow(drive(), agent ? &agent->state() : nullptr); }

}  // namespace paddock
