#include "platform/Navigation.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

float WrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

}  // namespace

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!isActiveAndEnabled()) return false;
  destination_ = target;
  hasPath_ = true;
  return true;
}

Vector3 NavMeshAgent::destination() const { return hasPath_ ? destination_ : transform().position(); }

void NavMeshAgent::ResetPath() { hasPath_ = false; }

float NavMeshAgent::remainingDistance() const { return hasPath_ ? RemainingDistanceFrom(transform().position()) : 0; }

float NavMeshAgent::RemainingDistanceFrom(Vector3 position) const {
  if (!hasPath_) return 0;
  return Flat(destination_ - position).magnitude();
}

Vector3 NavMeshAgent::desiredVelocity() const { return DesiredFrom(transform().position()); }

Vector3 NavMeshAgent::DesiredFrom(Vector3 position) const {
  float remaining;
  return DesiredVelocityFrom(position, remaining);
}

Vector3 NavMeshAgent::DesiredVelocityFrom(Vector3 position, float& remaining) const {
  remaining = 0;
  if (!hasPath_) return {};
  Vector3 to = Flat(destination_ - position);
  float dist = to.magnitude();
  remaining = dist;
  if (isStopped) return {};
  float left = dist - stoppingDistance;
  if (left <= 0 || dist < 1e-6f) return {};
  // No faster than the acceleration can brake from within the distance left, so the agent
  // comes to rest at the stopping distance instead of sliding through it.
  float braking = std::sqrt(2.0f * std::max(acceleration, 0.0f) * left);
  float s = std::min(std::max(speed, 0.0f), braking);
  return to * (s / dist);
}

void NavMeshAgent::Warp(Vector3 position) {
  transform().SetPosition(position);
  velocity_ = {};
  hasPath_ = false;
}

void NavMeshAgent::Step(float dt) {
  if (!(dt > 0)) return;
  Transform& t = transform();
  Vector3 pos = t.position();
  Vector3 desired = DesiredFrom(pos);

  Vector3 change = desired - velocity_;
  float maxChange = std::max(acceleration, 0.0f) * dt;
  float change2 = change.sqrMagnitude();
  if (change2 > maxChange * maxChange) change *= maxChange / std::sqrt(change2);
  Vector3 v = Flat(velocity_ + change);
  // Also when game code has just lowered the speed: the agent never runs faster than told.
  float maxSpeed = std::max(speed, 0.0f);
  float v2 = v.sqrMagnitude();
  if (v2 > maxSpeed * maxSpeed) v *= v2 > 0 ? maxSpeed / std::sqrt(v2) : 0.0f;

  Vector3 move = v * dt;
  if (hasPath_) {
    Vector3 to = Flat(destination_ - pos);
    if (move.sqrMagnitude() >= to.sqrMagnitude()) {
      move = to;
      v = to / dt;
    }
  }
  velocity_ = v;
  if (move.sqrMagnitude() > 0) t.SetPosition(pos + move);

  if (updateRotation && v.sqrMagnitude() > 1e-8f) {
    Vector3 f = t.forward();
    float current = std::atan2(f.x, f.z) * kRad2Deg;
    float wanted = std::atan2(v.x, v.z) * kRad2Deg;
    float maxTurn = std::max(angularSpeed, 0.0f) * dt;
    float turn = std::clamp(WrapDegrees(wanted - current), -maxTurn, maxTurn);
    if (turn != 0) t.SetRotation(Quaternion::AngleAxis(turn, Vector3::up()) * t.rotation());
  }
}

void NavMeshAgent::OnEnable() { world().Service<NavigationService>().Add(*this); }

void NavMeshAgent::OnDisable() {
  if (auto* s = world().FindService<NavigationService>()) s->Remove(*this);
}

void NavigationService::Add(NavMeshAgent& a) {
  if (a.slot_ >= 0) return;
  a.slot_ = static_cast<int>(agents_.size());
  agents_.push_back(&a);
}

void NavigationService::Remove(NavMeshAgent& a) {
  if (a.slot_ < 0) return;
  size_t i = static_cast<size_t>(a.slot_);
  agents_[i] = agents_.back();
  agents_[i]->slot_ = static_cast<int>(i);
  agents_.pop_back();
  a.slot_ = -1;
}

void NavigationService::LateStep(float dt) {
  // Steps call no game code, so the list cannot change under the loop.
  for (NavMeshAgent* a : agents_) a->Step(dt);
}

void NavigationService::OnObjectDestroyed(GameObject& obj) {
  for (auto& comp : obj.components())
    if (auto* a = dynamic_cast<NavMeshAgent*>(comp.get())) Remove(*a);
}

}  // namespace platform
