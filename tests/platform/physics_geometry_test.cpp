/*
 * Checks the shape maths against itself: each test works out one answer in two ways and requires
 * them to agree. Colliders are posed on objects in a World that is not ticked, ComputeShape turns
 * them into Shapes, and Intersect, Penetration or RoughBounds is then called directly. A Shape has
 * to be computed again after each change of pose or size, since the loops compare the newest
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/PhysicsGeometry.h"
#include "platform/Random.h"
#include "platform/World.h"

using namespace platform;
using namespace platform::geometry;

namespace {

// Random boxes and balls, turned every way: the quick overlap test must agree with the full
// penetration depth wherever the two are not within a hair of touching.
TEST(PhysicsGeometry, QuickOverlapAgreesWithPenetration) {
  World world;
  // The fixed seed repeats the same cases on each run, so the case number in a failure message is
  // enough to find it again. Calls inside braces run left to right, which keeps the order of draws
  // fixed too.
  Rng rng(7);
  auto random = [&](float lo, float hi) { return rng.Range(lo, hi); };
  GameObject* a = world.CreateObject("a");
  GameObject* b = world.CreateObject("b");
  auto* boxA = a->AddComponent<BoxCollider>();
  auto* boxB = b->AddComponent<BoxCollider>();
  auto* ballB = b->AddComponent<SphereCollider>();
  int overlapping = 0, apart = 0;
  for (int i = 0; i < 20000; ++i) {
    a->transform.SetPosition({random(-1, 1), random(-1, 1), random(-1, 1)});
    b->transform.SetPosition({random(-3, 3), random(-3, 3), random(-3, 3)});
    a->transform.SetEulerAngles({random(0, 360), random(0, 360), random(0, 360)});
    b->transform.SetEulerAngles({random(0, 360), random(0, 360), random(0, 360)});
    boxA->size = {random(0.1f, 3), random(0.1f, 3), random(0.1f, 3)};
    boxB->size = {random(0.1f, 3), random(0.1f, 3), random(0.1f, 3)};
    ballB->radius = random(0.1f, 1.5f);
    Shape sa, sb, sBall;
    ComputeShape(*boxA, sa);
    ComputeShape(*boxB, sb);
    ComputeShape(*ballB, sBall);
    for (const Shape* other : {&sb, &sBall}) {
      Vector3 normal;
      // A positive depth means overlap and a negative one a gap.
      float depth = Penetration(sa, *other, normal);
      if (std::fabs(depth) < 1e-3f) continue;
      ASSERT_EQ(Intersect(sa, *other), depth > 0) << "case " << i << (other->sphere ? " (ball)" : " (box)");
      ASSERT_EQ(Intersect(*other, sa), depth > 0) << "case " << i << " swapped";
      (depth > 0 ? overlapping : apart)++;
    }
  }
  // Guards against a sample so one-sided that the agreement above would prove little.
  EXPECT_GT(overlapping, 1000);
  EXPECT_GT(apart, 1000);
}

// Only containment is required, not a tight fit. The uneven parent scale acting on a turned child
// skews the shape, and the off-centre positions make it swing around the object's origin as the
// yaw changes.
TEST(PhysicsGeometry, RoughBoundsHoldTheShapeWhateverItsTurn) {
  World world;
  GameObject* parent = world.CreateObject("parent");
  parent->transform.SetPosition({5, 1, -2});
  parent->transform.SetEulerAngles({0, 40, 0});
  parent->transform.SetLocalScale({2, 1, 0.5f});
  GameObject* obj = world.CreateObject("obj", parent);
  obj->transform.SetLocalPosition({1, 2, 3});
  auto* box = obj->AddComponent<BoxCollider>();
  box->size = {1, 3, 2};
  auto* ball = obj->AddComponent<SphereCollider>();
  ball->radius = 0.7f;
  for (Vector3 center : {Vector3{}, Vector3{0, 1, 0}, Vector3{2, -1, 3}}) {
    box->center = ball->center = center;
    for (float yaw = 0; yaw < 360; yaw += 15) {
      obj->transform.SetLocalEulerAngles({10, yaw, 5});
      for (Collider* c : {static_cast<Collider*>(box), static_cast<Collider*>(ball)}) {
        Shape s;
        ComputeShape(*c, s);
        Vector3 lo, hi;
        RoughBounds(*c, *obj, lo, hi);
        EXPECT_TRUE(lo.x <= s.lo.x && lo.y <= s.lo.y && lo.z <= s.lo.z && hi.x >= s.hi.x && hi.y >= s.hi.y &&
                    hi.z >= s.hi.z)
            << "at yaw " << yaw << ", centre " << center.x << "," << center.y << "," << center.z;
      }
    }
  }
}

}  // namespace
