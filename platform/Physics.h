// Physics: box and sphere colliders, trigger contacts, a minimal rigid body and ray picking.
//
// Each fixed step the physics service
//   1. moves every non-kinematic rigid body (gravity, then its velocity) and stops it on the
//      static colliders it runs into (non-trigger colliders without a rigid body);
//   2. finds the overlaps of triggers with other colliders, where at least one of the two has a
//      rigid body (a kinematic one counts); pairs of moving colliders without a trigger are never
//      tested, which is what keeps ten thousand horses cheap;
//   3. sends OnTriggerEnter / OnCollisionEnter for every contact that began in this step, once,
//      ordered by the creation of the colliders involved, to the live components of both objects.
// A contact ends when the two part; meeting again sends the enter notice again.
//
// A tap (pointer down) after the interface declined it casts a ray from the main camera and sends
// OnMouseDown to the nearest collider hit, triggers included.
//
// Colliders follow their object's transform: world position, rotation applied to `center`,
// scale applied to the size or radius (a sphere takes the largest axis of the scale).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace platform {

class Collider;
class Rigidbody;

struct Ray {
  Vector3 origin;
  Vector3 direction;
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;
  float distance = 0;
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 min;
  Vector3 max;
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
  Vector3 extents() const { return (max - min) * 0.5f; }
  bool Contains(Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
};

// What a contact handler learns about the other side of a collision.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  GameObject* gameObject = nullptr;  // the other collider's object
  Vector3 relativeVelocity;          // the other side's velocity minus this side's, at impact
};

enum class ColliderShape { Box, Sphere };

// The settings a collider's shape is made from (`isTrigger`, `center`, `size`, `radius`) read
// as their plain values; every write that changes one is counted, so that the physics
// service places its static colliders and triggers again only after something changed. One
// count for every world: worlds run on one thread, and a write in another costs one placing
// check.
class ColliderSettings {
 public:
  static uint64_t changes() { return changes_; }

  template <class T>
  class Value {
   public:
    constexpr Value(T v) : v_(v) {}
    constexpr Value(const Value&) = default;
    Value& operator=(T v) {
      Write(v_, v);
      return *this;
    }
    Value& operator=(const Value& o) { return *this = o.v_; }
    constexpr operator T() const { return v_; }

   private:
    T v_;
  };

  // A coordinate is written alone (`size.x = 12`) or with the whole vector.
  class Vector {
   public:
    class Coord {
     public:
      constexpr operator float() const { return v_; }
      Coord& operator=(float v) {
        Write(v_, v);
        return *this;
      }
      constexpr Coord(const Coord&) = default;
      Coord& operator=(const Coord& o) { return *this = o.v_; }

     private:
      friend class Vector;
      constexpr explicit Coord(float v) : v_(v) {}
      float v_;
    };
    Coord x, y, z;

    constexpr Vector(Vector3 v) : x(v.x), y(v.y), z(v.z) {}
    constexpr Vector(const Vector&) = default;
    Vector& operator=(Vector3 v) {
      x = v.x;
      y = v.y;
      z = v.z;
      return *this;
    }
    Vector& operator=(const Vector& o) { return *this = o.get(); }
    constexpr operator Vector3() const { return get(); }
    constexpr Vector3 get() const { return {x.v_, y.v_, z.v_}; }
    constexpr bool operator==(const Vector3& o) const { return get() == o; }
  };

 private:
  // Compared as bits: anything a shape could be made differently from counts.
  template <class T>
  static void Write(T& field, T v) {
    if (std::memcmp(&field, &v, sizeof(T)) == 0) return;
    field = v;
    ++changes_;
  }
  static inline uint64_t changes_ = 0;
};
static_assert(sizeof(ColliderSettings::Vector) == sizeof(Vector3));

class Collider : public Component {
 public:
  // A copy carries the shape settings; its place in the physics world is its own.
  Collider(const Collider& other)
      : Component(other), isTrigger(other.isTrigger), center(other.center), shape_(other.shape_) {}

  ColliderSettings::Value<bool> isTrigger = false;
  ColliderSettings::Vector center{Vector3{}};  // in the object's local space

  ColliderShape shape() const { return shape_; }
  // The nearest live rigid body on this object or above it, or null (a static collider).
  Rigidbody* attachedRigidbody() const;
  // The world box around the collider as its transform stands now.
  Bounds bounds() const;
  // Ray against this collider alone; a ray that starts inside does not hit it.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Collider(ColliderShape shape) : shape_(shape) {}

 private:
  friend class PhysicsService;
  ColliderShape shape_;
  int slot_ = -1;        // index in the physics service while registered
  uint32_t serial_ = 0;  // creation order, for a stable order of contact notices
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  BoxCollider(const BoxCollider& other) = default;
  ColliderSettings::Vector size{Vector3{1, 1, 1}};
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  SphereCollider(const SphereCollider& other) = default;
  ColliderSettings::Value<float> radius = 0.5f;
};

class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other)
      : Component(other),
        useGravity(other.useGravity),
        isKinematic(other.isKinematic),
        velocity(other.velocity),
        mass(other.mass) {}

  bool useGravity = true;
  // Moved only by game code; still makes its colliders take part in trigger contacts.
  bool isKinematic = false;
  Vector3 velocity{};
  float mass = 1;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsService;
  int slot_ = -1;
  int attached_ = 0;  // colliders that move with it
};

class Physics {
 public:
  static constexpr Vector3 kGravity{0, -9.81f, 0};
  // The nearest collider of the current world along the ray, triggers included.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e9f);
};

class PhysicsService : public EngineService {
 public:
  explicit PhysicsService(World& world);
  ~PhysicsService() override;

  void FixedStep(float dt) override;
  bool HandlePointer(const PointerEvent& e) override;
  // After the interface, which takes what lies on top of the world.
  int inputOrder() const override { return 200; }
  void OnObjectDestroyed(GameObject& obj) override;

  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
  // A runner of the herd whose one collider is a solid sphere on a kinematic body is looked up
  // among the triggers from its row, in one flat pass, instead of through its components. Its
  // collider's shape settings are taken now: a change to them while it runs is taken at its
  // next joining. Returns the collider's slot, or -1 when it stays with the others.
  int TakeRunner(SphereCollider& c);
  void ReleaseRunner(int slot, const Collider& c);
  size_t colliderCount() const;
  size_t contactCount() const;  // overlaps and collisions that lasted through the last step

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  void RefreshBodies(GameObject& root);
  void Dispatch();
  // The herd's runners against the triggers: those near one, or with `all` every one.
  void FindRunnerContacts(bool all);
  void FindRunnerContacts(int slot, const Collider* collider);

  World& world_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
