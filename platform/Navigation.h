// The navigation agent: steers its own object toward a destination on the open plane it stands
// on. Tracks are open courses, so the straight line is the path; the agent keeps its height.
//
// Every frame, after Update (the navigation service's late step), each agent
//   - wants the velocity toward its destination at `speed`, braking so that it comes to rest at
//     `stoppingDistance` from it (desiredVelocity);
//   - changes its velocity toward that by at most `acceleration` × dt, never above `speed`;
//   - moves by it without passing the destination, and, with updateRotation, turns toward where
//     it moves by at most `angularSpeed` × dt degrees.
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace platform {

class NavMeshAgent : public Component {
 public:
  NavMeshAgent() = default;
  // A copy takes the settings; it starts without a path, at rest.
  NavMeshAgent(const NavMeshAgent& other)
      : Component(other),
        speed(other.speed),
        acceleration(other.acceleration),
        angularSpeed(other.angularSpeed),
        stoppingDistance(other.stoppingDistance),
        radius(other.radius),
        updateRotation(other.updateRotation),
        isStopped(other.isStopped) {}

  float speed = 3.5f;
  float acceleration = 8;
  float angularSpeed = 120;  // degrees per second
  float stoppingDistance = 0;
  float radius = 0.5f;
  bool updateRotation = true;  // false: the agent never turns its object
  bool isStopped = false;      // brakes to rest and stays, keeping its path

  // False when the agent is not enabled in an active hierarchy.
  bool SetDestination(Vector3 target);
  // The destination, or the agent's own position while it has no path.
  Vector3 destination() const;
  void ResetPath();
  bool hasPath() const { return hasPath_; }
  // Distance left along the plane; 0 without a path.
  float remainingDistance() const;
  Vector3 desiredVelocity() const;
  // The same, for a caller that already holds the agent's world position this frame (a world
  // position costs a walk up the parents).
  float RemainingDistanceFrom(Vector3 position) const;
  // Both at once: the desired velocity, and the remaining distance in `remaining`.
  Vector3 DesiredVelocityFrom(Vector3 position, float& remaining) const;
  Vector3 velocity() const { return velocity_; }
  // Moves the agent there at once, at rest and without a path.
  void Warp(Vector3 position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationService;
  Vector3 DesiredFrom(Vector3 position) const;
  void Step(float dt);

  Vector3 destination_{};
  Vector3 velocity_{};
  bool hasPath_ = false;
  int slot_ = -1;
};

class NavigationService : public EngineService {
 public:
  explicit NavigationService(World&) {}
  void LateStep(float dt) override;
  void OnObjectDestroyed(GameObject& obj) override;
  size_t agentCount() const { return agents_.size(); }

 private:
  friend class NavMeshAgent;
  void Add(NavMeshAgent& a);
  void Remove(NavMeshAgent& a);
  std::vector<NavMeshAgent*> agents_;
};

}  // namespace platform
