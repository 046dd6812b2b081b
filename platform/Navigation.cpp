/*
 * Steers agents straight toward their destination and decides who steps them each frame. A lone
 * agent sits in the service's list from OnEnable to OnDisable and is stepped from there; an agent
 * in the herd only flips a flag in its row, and the herd's pass moves it. On both routes the
 * accessors reach the state through the same pointer, so callers need not know which one applies.
 */
#include "platform/Navigation.h"

#include <algorithm>
#include <cmath>

namespace platform {

// The copy gets its own pool block even when the source's state is a herd row, and it is in no
// list until OnEnable adds it.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Component(other), radius(other.radius), state_(StatePool<AgentState>::Make({})) {
  const AgentState& s = other.state();
  state_->speed = s.speed;
  state_->acceleration = s.acceleration;
  state_->angularSpeed = s.angularSpeed;
  state_->stoppingDistance = s.stoppingDistance;
  state_->updateRotation = s.updateRotation;
  state_->isStopped = s.isStopped;
}

NavMeshAgent::~NavMeshAgent() {
  if (!herd_) StatePool<AgentState>::Free(state_);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!isActiveAndEnabled()) return false;
  AgentState& s = state();
  s.destination = target;
  s.hasPath = true;
  return true;
}

Vector3 NavMeshAgent::destination() const { return hasPath() ? state().destination : transform().position(); }

void NavMeshAgent::ResetPath() { state().hasPath = false; }

float NavMeshAgent::remainingDistance() const { return hasPath() ? RemainingDistanceFrom(transform().position()) : 0; }

float NavMeshAgent::RemainingDistanceFrom(Vector3 position) const {
  if (!hasPath()) return 0;
  // Height does not count: from (0, 0, 0) to (3, 5, 4) the distance is 5.
  return navigation::Flat(state().destination - position).magnitude();
}

Vector3 NavMeshAgent::desiredVelocity() const {
  float remaining;
  return Desired(state(), transform().position(), remaining);
}

void NavMeshAgent::Warp(Vector3 position) {
  transform().SetPosition(position);
  AgentState& s = state();
  s.velocity = {};
  s.hasPath = false;
}

void NavMeshAgent::Step(float dt) {
  Transform& t = transform();
  Vector3 pos = t.position();
  Vector3 move;
  AgentState& s = *state_;
  if (!StepMove(s, pos, dt, move)) return;
  // A resting agent skips the write, which would otherwise give its transform a new version each
  // frame.
  if (move.sqrMagnitude() > 0) t.SetPosition(pos + move);
  if (s.updateRotation && s.velocity.sqrMagnitude() > 1e-8f) {
    float turn = StepTurn(s, t.forward(), dt);
    // Multiplying on the left turns about the world's vertical, whatever the object's own tilt.
    if (turn != 0) t.SetRotation(Quaternion::AngleAxis(turn, Vector3::up()) * t.rotation());
  }
}

void NavMeshAgent::OnEnable() {
  if (herd_) {
    herd_->row(row_).agentLive = true;
    return;
  }
  world().Service<NavigationService>().Add(*this);
}

void NavMeshAgent::OnDisable() {
  if (herd_) {
    herd_->row(row_).agentLive = false;
    return;
  }
  if (auto* s = world().FindService<NavigationService>()) s->Remove(*this);
}

size_t NavigationService::agentCount() const {
  size_t n = agents_.size();
  if (const Herd* h = world_.FindService<Herd>())
    for (size_t i = 0; i < h->size(); ++i) n += h->row(static_cast<int>(i)).agentLive ? 1 : 0;
  return n;
}

void NavigationService::Add(NavMeshAgent& a) {
  if (a.slot_ >= 0) return;
  a.slot_ = static_cast<int>(agents_.size());
  agents_.push_back(&a);
}

void NavigationService::Remove(NavMeshAgent& a) {
  if (a.slot_ < 0) return;
  size_t i = static_cast<size_t>(a.slot_);
  // The last agent fills the gap, so removal costs the same at any length but changes the order.
  // If the agent is itself the last, the next line rewrites its own slot, so -1 must be stored
  // after that.
  agents_[i] = agents_.back();
  agents_[i]->slot_ = static_cast<int>(i);
  agents_.pop_back();
  a.slot_ = -1;
}

void NavigationService::LateStep(float dt) {
  // Steps call no game code, so the list cannot change under the loop.
  for (NavMeshAgent* a : agents_) a->Step(dt);
  if (Herd* h = world_.FindService<Herd>()) h->StepAgents(dt);
}

void NavigationService::OnObjectDestroyed(GameObject& obj) {
  for (auto& comp : obj.components())
    if (auto* a = dynamic_cast<NavMeshAgent*>(comp.get())) Remove(*a);
}

}  // namespace platform
