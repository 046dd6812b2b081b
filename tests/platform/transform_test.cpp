/*
 * Checks the rotation conventions and the parent-child arithmetic of transforms: angles are in
 * degrees, a positive yaw turns forward towards right, and world and local values stay consistent
 * through moves and reparenting. Vectors are compared component by component within a tolerance.
 */
#include <gtest/gtest.h>

#include "platform/World.h"

using namespace platform;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Transform, EulerAnglesRoundTripAndTurnRight) {
  // Angles come back in the 0 to 360 range, so 350 is expected as 350 and not as -10.
  const Vector3 angles[] = {{0, 0, 0}, {0, 90, 0}, {30, 45, 10}, {0, 270, 0}, {10, 200, 350}};
  for (Vector3 e : angles) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    ExpectNear(Quaternion::Euler(e).eulerAngles(), e, 1e-2f);
  }
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
}

TEST(Transform, ChildFollowsParent) {
  World world;
  GameObject* parent = world.CreateObject("p");
  GameObject* child = world.CreateObject("c", parent);
  parent->transform.SetPosition({10, 0, 0});
  parent->transform.SetEulerAngles({0, 90, 0});
  child->transform.SetLocalPosition({0, 0, 1});
  // The parent's yaw turns the local (0,0,1) into (1,0,0), and adding its position (10,0,0) gives
  // (11,0,0).
  ExpectNear(child->transform.position(), {11, 0, 0});
  ExpectNear(child->transform.forward(), Vector3::right());

  child->transform.SetPosition({10, 5, 0});
  ExpectNear(child->transform.localPosition(), {0, 5, 0});

  // Reparenting keeps the world position.
  GameObject* other = world.CreateObject("o");
  other->transform.SetPosition({-3, 0, 0});
  child->SetParent(other);
  ExpectNear(child->transform.position(), {10, 5, 0});
  EXPECT_EQ(other->GetChild(0), child);
  EXPECT_TRUE(parent->children().empty());
}

TEST(Transform, LookAtRotateAndLocalDirections) {
  World world;
  GameObject* obj = world.CreateObject("o");
  obj->transform.SetPosition({0, 0, 0});
  obj->transform.LookAt({5, 0, 0});
  ExpectNear(obj->transform.forward(), Vector3::right());
  // The object faces world x, so that direction is its own forward, local z.
  ExpectNear(obj->transform.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectNear(obj->transform.InverseTransformDirection({0, 0, 1}), {-1, 0, 0});

  obj->transform.Rotate(0, -90, 0);
  ExpectNear(obj->transform.forward(), Vector3::forward());
  // Rising 10 over a run of 10 is 45 degrees up, a pitch of -45, reported as 315.
  obj->transform.LookAt({0, 10, 10});
  EXPECT_NEAR(obj->transform.eulerAngles().x, 315, 1e-2f) << "looking up is a negative pitch";
}

}  // namespace
