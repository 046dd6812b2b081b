/*
 * Checks how the camera converts between world points, screen pixels and rays, and which camera
 * counts as the main one. The parameterized tests repeat the same checks for several poses,
 * choosing points in the camera's own space and carrying them into the world through its
 * transform, so the expected values do not depend on the pose. The other tests place a camera by
 * hand to check the canvas conversion, the edges of the view and the choice of main camera. Screen
 * points are pixels from the bottom-left corner, with the depth along the forward axis in z.
 */
#include "platform/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/UI.h"
#include "platform/World.h"

using namespace platform;

namespace {

// One camera placement, with a label for test output and angles in degrees.
struct Pose {
  const char* what;
  Vector3 position;
  Vector3 euler;
};

// GoogleTest finds this overload by argument type and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const Pose& p, std::ostream* os) { *os << p.what; }

class CameraPoses : public testing::TestWithParam<Pose> {
 protected:
  // The screen is 540 by 960, which is where the centre (270, 480) and the scaling factors in the
  // tests come from.
  CameraPoses() : world(WorldConfig{.screenWidth = 540, .screenHeight = 960}) {
    GameObject* obj = world.CreateObject("cam");
    obj->transform.SetPosition(GetParam().position);
    obj->transform.SetEulerAngles(GetParam().euler);
    cam = obj->AddComponent<Camera>();
  }
  World world;
  // Owned by its object in the world, so it is valid only as long as the world above.
  Camera* cam;
};

TEST_P(CameraPoses, PointStraightAheadIsTheScreenCentreAndTheCentreRayIsForward) {
  Transform& t = cam->transform();
  Vector3 ahead = t.position() + t.forward() * 25;
  Vector3 s = cam->WorldToScreenPoint(ahead);
  EXPECT_NEAR(s.x, 270, 1e-2f);
  EXPECT_NEAR(s.y, 480, 1e-2f);
  EXPECT_NEAR(s.z, 25, 1e-3f) << "depth along forward";

  Ray r = cam->ScreenPointToRay({270, 480, 0});
  EXPECT_TRUE(Approximately(r.direction, t.forward(), 1e-5f));
  EXPECT_TRUE(Approximately(r.origin, t.position() + t.forward() * cam->nearClipPlane, 1e-4f))
      << "the ray starts on the near plane";
}

TEST_P(CameraPoses, ScreenAndWorldConvertBothWays) {
  Transform& t = cam->transform();
  // All three have a positive z in camera space (10, 40 and 1), so they lie in front of the
  // camera, both near and far.
  const Vector3 points[] = {t.TransformPoint({3, -2, 10}), t.TransformPoint({-7, 5, 40}),
                            t.TransformPoint({0.5f, 0.5f, 1})};
  for (Vector3 p : points) {
    Vector3 s = cam->WorldToScreenPoint(p);
    EXPECT_TRUE(Approximately(cam->ScreenToWorldPoint(s), p, 1e-3f));
    Ray r = cam->ScreenPointToRay(s);
    // The point lies on the ray through its own screen point.
    float along = Vector3::Dot(p - r.origin, r.direction);
    EXPECT_TRUE(Approximately(r.GetPoint(along), p, 1e-3f));
    // The renderer's matrices agree with the conversions.
    Vector3 ndc = (cam->projectionMatrix() * cam->worldToCameraMatrix()).MultiplyPoint(p);
    // Normalized coordinates run from -1 to 1 and are stretched over the screen: 0 becomes (0 + 1)
    // / 2 x 540 = 270.
    EXPECT_NEAR((ndc.x + 1) / 2 * 540, s.x, 0.05f);
    EXPECT_NEAR((ndc.y + 1) / 2 * 960, s.y, 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraPoses,
                         testing::Values(Pose{"at the origin", {}, {}},
                                         Pose{"raised and tilted", {5, 20, -30}, {35, 0, 0}},
                                         Pose{"turned about every axis", {-4, 3, 8}, {20, 135, 10}}));

// The floating coin label's road: a world point to the screen, then into the canvas.
TEST(Camera, PointStraightAheadLandsOnTheCanvasCentre) {
  World world(WorldConfig{.screenWidth = 540, .screenHeight = 960});
  GameObject* camObj = world.CreateObject("cam");
  // Camera::main() finds cameras by this tag and would return null without it.
  camObj->tag = "MainCamera";
  camObj->transform.SetPosition({3, 12, -20});
  camObj->transform.SetEulerAngles({30, 10, 0});
  auto* cam = camObj->AddComponent<Camera>();
  GameObject* canvasObj = world.CreateObject("Canvas");
  auto* rect = canvasObj->AddComponent<RectTransform>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvasObj->AddComponent<CanvasScaler>();
  canvas->worldCamera = cam;
  world.Tick(1.0f / 60);

  Vector3 s = Camera::main()->WorldToScreenPoint(camObj->transform.TransformPoint({0, 0, 15}));
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {s.x, s.y}, cam, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  // The local origin of the canvas is its centre, and its world position there equals the screen
  // centre in pixels.
  EXPECT_TRUE(Approximately(canvasObj->transform.TransformPoint({local.x, local.y, 0}), {270, 480, 0}, 1e-2f));
}

TEST(Camera, EdgesOfTheViewMeetTheEdgesOfTheScreen) {
  World world(WorldConfig{.screenWidth = 400, .screenHeight = 200});
  auto* cam = world.CreateObject("cam")->AddComponent<Camera>();
  cam->fieldOfView = 90;  // the top edge is 45 degrees up
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  // At depth 10 the view reaches 10 x tan(45°) = 10 units up, so this point sits on the top edge.
  // Its x of 0 lands in the middle, at 200.
  Vector3 top = cam->WorldToScreenPoint({0, 10, 10});
  EXPECT_NEAR(top.y, 200, 1e-3f);
  EXPECT_NEAR(top.x, 200, 1e-3f);
  // The aspect of 2 doubles the half-width to 20 units at the same depth, which puts this point on
  // the right edge.
  Vector3 right = cam->WorldToScreenPoint({20, 0, 10});
  EXPECT_NEAR(right.x, 400, 1e-3f);
  Vector3 corner = cam->WorldToScreenPoint({-20, -10, 10});
  EXPECT_NEAR(corner.x, 0, 1e-3f);
  EXPECT_NEAR(corner.y, 0, 1e-3f) << "the origin of the screen is bottom-left";

  // A point at depth zero would make the perspective division divide by zero, and the result still
  // has to be finite.
  Vector3 inPlane = cam->WorldToScreenPoint({1, 1, 0});
  EXPECT_TRUE(std::isfinite(inPlane.x) && std::isfinite(inPlane.y));
}

TEST(Camera, MainIsTheFirstLiveTaggedCamera) {
  World world;
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject* untagged = world.CreateObject("untagged");
  untagged->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);

  // Both views hang under one parent, so hiding the parent hides them together without changing
  // their own active flags.
  GameObject* rig = world.CreateObject("rig");
  GameObject* view0 = world.CreateObject("view0", rig);
  GameObject* view1 = world.CreateObject("view1", rig);
  for (GameObject* v : {view0, view1}) {
    v->tag = "MainCamera";
    v->AddComponent<Camera>();
  }
  EXPECT_EQ(Camera::main(), view0->GetComponent<Camera>());
  view0->SetActive(false);
  EXPECT_EQ(Camera::main(), view1->GetComponent<Camera>()) << "switching views switches the main camera";
  rig->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr) << "a hidden rig has no main camera";
  rig->SetActive(true);
  view0->SetActive(true);
  // When the rig came back, view0 was still switched off, so view1 was enabled first and keeps its
  // place ahead of view0.
  EXPECT_EQ(Camera::main(), view1->GetComponent<Camera>()) << "in the order they were enabled";
  world.Destroy(view1);
  world.Tick(1.0f / 60);
  EXPECT_EQ(Camera::main(), view0->GetComponent<Camera>());
}

}  // namespace
