// The navigation agent: steers its own object toward a destination on the open plane it stands
// on. Tracks are open courses, so the straight line is the path; the agent keeps its height.
//
// Every frame, after Update (the navigation service's late step), each agent
//   - wants the velocity toward its destination at `speed`, braking so that it comes to rest at
//     `stoppingDistance` from it (desiredVelocity);
//   - changes its velocity toward that by at most `acceleration` × dt, never above `speed`;
//   - moves by it without passing the destination, and, with updateRotation, turns toward where
//     it moves by at most `angularSpeed` × dt degrees.
//
// The settings and the path are reached through accessors named as the fields were: while the
// agent's object runs in the herd they are a view onto its row there (see Herd.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Herd.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace platform {

class NavMeshAgent : public Component {
 public:
  NavMeshAgent() : state_(StatePool<AgentState>::Make({})) {}
  // A copy takes the settings; it starts without a path, at rest.
  NavMeshAgent(const NavMeshAgent& other);
  NavMeshAgent& operator=(const NavMeshAgent&) = delete;
  ~NavMeshAgent() override;

  float& speed() { return state().speed; }
  float speed() const { return state().speed; }
  float& acceleration() { return state().acceleration; }
  float acceleration() const { return state().acceleration; }
  float& angularSpeed() { return state().angularSpeed; }  // degrees per second
  float angularSpeed() const { return state().angularSpeed; }
  float& stoppingDistance() { return state().stoppingDistance; }
  float stoppingDistance() const { return state().stoppingDistance; }
  bool& updateRotation() { return state().updateRotation; }  // false: the agent never turns its object
  bool updateRotation() const { return state().updateRotation; }
  bool& isStopped() { return state().isStopped; }  // brakes to rest and stays, keeping its path
  bool isStopped() const { return state().isStopped; }
  float radius = 0.5f;

  // False when the agent is not enabled in an active hierarchy.
  bool SetDestination(Vector3 target);
  // The destination, or the agent's own position while it has no path.
  Vector3 destination() const;
  void ResetPath();
  bool hasPath() const { return state().hasPath; }
  // Distance left along the plane; 0 without a path.
  float remainingDistance() const;
  Vector3 desiredVelocity() const;
  // The same, for a caller that already holds the agent's world position this frame (a world
  // position costs a walk up the parents).
  float RemainingDistanceFrom(Vector3 position) const;
  // Both at once: the desired velocity, and the remaining distance in `remaining`.
  Vector3 DesiredVelocityFrom(Vector3 position, float& remaining) const {
    return Desired(state(), position, remaining);
  }
  Vector3 velocity() const { return state().velocity; }
  // Moves the agent there at once, at rest and without a path.
  void Warp(Vector3 position);

  void OnEnable() override;
  void OnDisable() override;

  // The steering arithmetic, shared with the herd's pass.
  static Vector3 Desired(const AgentState& a, Vector3 position, float& remaining);
  // One step's velocity and move from `position`; false when dt moves nothing.
  static bool StepMove(AgentState& a, Vector3 position, float dt, Vector3& move);
  // The heading turn (degrees) toward the velocity from the current forward, or 0.
  static float StepTurn(const AgentState& a, Vector3 forward, float dt);

  const AgentState& state() const { return *state_; }
  AgentState& state() { return *state_; }

 private:
  friend class NavigationService;
  friend class Herd;
  void Step(float dt);

  // The settings and path: a block of the agent's own while it runs alone, its row while its
  // object runs in the herd (a horse's whole life). Inline, a herded agent carried a dead
  // copy: with thousands of horses that was a heap block size class each.
  AgentState* state_;
  Herd* herd_ = nullptr;  // set while the object runs in the herd; state_ is owned while null
  int row_ = -1;
  int slot_ = -1;
};

class NavigationService : public EngineService {
 public:
  explicit NavigationService(World& world) : world_(world) {}
  void LateStep(float dt) override;
  void OnObjectDestroyed(GameObject& obj) override;
  size_t agentCount() const;

 private:
  friend class NavMeshAgent;
  friend class Herd;
  void Add(NavMeshAgent& a);
  void Remove(NavMeshAgent& a);
  World& world_;
  std::vector<NavMeshAgent*> agents_;
};

// The steering arithmetic, inline: the herd runs it for thousands of runners a frame.
namespace navigation {

inline Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

inline float WrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

}  // namespace navigation

inline Vector3 NavMeshAgent::Desired(const AgentState& a, Vector3 position, float& remaining) {
  remaining = 0;
  if (!a.hasPath) return {};
  Vector3 to = navigation::Flat(a.destination - position);
  float dist = to.magnitude();
  remaining = dist;
  if (a.isStopped) return {};
  float left = dist - a.stoppingDistance;
  if (left <= 0 || dist < 1e-6f) return {};
  // No faster than the acceleration can brake from within the distance left, so the agent
  // comes to rest at the stopping distance instead of sliding through it.
  float braking = std::sqrt(2.0f * std::max(a.acceleration, 0.0f) * left);
  float s = std::min(std::max(a.speed, 0.0f), braking);
  return to * (s / dist);
}

inline bool NavMeshAgent::StepMove(AgentState& a, Vector3 pos, float dt, Vector3& move) {
  if (!(dt > 0)) return false;
  float remaining;
  Vector3 desired = Desired(a, pos, remaining);

  Vector3 change = desired - a.velocity;
  float maxChange = std::max(a.acceleration, 0.0f) * dt;
  float change2 = change.sqrMagnitude();
  if (change2 > maxChange * maxChange) change *= maxChange / std::sqrt(change2);
  Vector3 v = navigation::Flat(a.velocity + change);
  // Also when game code has just lowered the speed: the agent never runs faster than told.
  float maxSpeed = std::max(a.speed, 0.0f);
  float v2 = v.sqrMagnitude();
  if (v2 > maxSpeed * maxSpeed) v *= v2 > 0 ? maxSpeed / std::sqrt(v2) : 0.0f;

  move = v * dt;
  if (a.hasPath) {
    Vector3 to = navigation::Flat(a.destination - pos);
    if (move.sqrMagnitude() >= to.sqrMagnitude()) {
      move = to;
      v = to / dt;
    }
  }
  a.velocity = v;
  return true;
}

inline float NavMeshAgent::StepTurn(const AgentState& a, Vector3 f, float dt) {
  const Vector3 v = a.velocity;
  if (!a.updateRotation || !(v.sqrMagnitude() > 1e-8f)) return 0;
  float current = mathf::Atan2(f.x, f.z) * kRad2Deg;
  float wanted = mathf::Atan2(v.x, v.z) * kRad2Deg;
  float maxTurn = std::max(a.angularSpeed, 0.0f) * dt;
  return std::clamp(navigation::WrapDegrees(wanted - current), -maxTurn, maxTurn);
}

}  // namespace platform
