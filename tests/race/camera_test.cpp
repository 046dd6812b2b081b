#include "platform/UI.h"
#include "race/AnimationEvent.h"
#include "race/CameraManagment.h"
#include "race/SceneMovers.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

class CameraTest : public GameFixture {
 protected:
  GameObject* Rig(int t = 0) { return track(t).Camera; }
  int ShownView(int t = 0) {
    int shown = -1, count = 0;
    for (int i = 0; i < 5; ++i)
      if (Rig(t)->GetChild(i)->activeSelf()) shown = i, ++count;
    return count == 1 ? shown : (count == 0 ? -1 : -2);
  }
};

TEST_F(CameraTest, FivePressesCycleThroughEveryView) {
  StartGame();
  EXPECT_EQ(ShownView(), 0);
  for (int expected : {1, 2, 3, 4, 0}) {
    ui().CameraAngleChange();
    EXPECT_EQ(ShownView(), expected);
    EXPECT_EQ(CameraManagment::CameraView(), expected);
  }
}

TEST_F(CameraTest, AStoredViewOutOfRangeShowsNoneUntilAPress) {
  store.SetInt("CameraView", 7);
  StartGame();
  EXPECT_EQ(ShownView(), -1);
  ui().CameraAngleChange();
  EXPECT_EQ(ShownView(), 0);
  EXPECT_EQ(store.GetInt("CameraView", -1), 0);
}

TEST_F(CameraTest, AnotherTrackOpensInTheSameView) {
  StartGame();
  ui().CameraAngleChange();
  ui().CameraAngleChange();
  Rig(0)->SetActive(false);
  track(1).gameObject()->SetActive(true);
  Rig(1)->SetActive(true);
  EXPECT_EQ(ShownView(1), 2);
}

TEST_F(CameraTest, MoversKeepTheirPace) {
  StartGame();
  GameObject* spinner = world->CreateObject("spinner");
  spinner->transform.SetEulerAngles({10, 0, 20});
  auto* rotate = spinner->AddComponent<Rotate>();
  GameObject* turner = world->CreateObject("turner");
  turner->AddComponent<Rotation>()->Diraction = {0, 1, 0};
  GameObject* scroller = world->CreateObject("scroller");
  auto* image = scroller->AddComponent<Image>();
  scroller->AddComponent<ScrollBackGround>()->Offset = {0.01f, 0};

  world->Tick(0);  // starts them
  const float y0 = rotate->angle.y;
  uint64_t steps0 = world->fixedStepCount();
  for (int i = 0; i < 10; ++i) world->Tick(0.05f);  // half a second at 20 fps
  uint64_t steps = world->fixedStepCount() - steps0;
  EXPECT_NEAR(rotate->angle.y - y0, 50, 0.01f);
  EXPECT_NEAR(spinner->transform.eulerAngles().x, 10, 0.01f);
  EXPECT_NEAR(spinner->transform.eulerAngles().z, 20, 0.01f);
  EXPECT_NEAR(turner->transform.eulerAngles().y, static_cast<float>(steps), 0.01f) << "one degree a step";
  EXPECT_NEAR(image->materialOffset.x, 0.01f * steps, 1e-4f);

  for (int i = 0; i < 60; ++i) world->Tick(1.0f / 120);  // the same half second at 120 fps
  steps = world->fixedStepCount() - steps0;
  EXPECT_NEAR(rotate->angle.y - y0, 100, 0.01f);
  EXPECT_NEAR(image->materialOffset.x, 0.01f * steps, 1e-4f);
  EXPECT_NEAR(static_cast<double>(steps), 50, 1) << "the physics rate, not the frame rate";
}

TEST_F(CameraTest, FollowCameraTrailsTheFirstHorse) {
  StartGame();
  GameObject* cam = world->CreateObject("follow");
  auto* follow = cam->AddComponent<CameraMoving>();
  follow->temp = 10;
  follow->Offset = {0, 5, 0};
  Run(1);
  Vector3 h = track().mapData.AllHoresList[0]->transform().position();
  Vector3 toHorse = (h - cam->transform.position()).normalized();
  EXPECT_GT(Vector3::Dot(toHorse, cam->transform.forward()), 0.999f) << "it looks at the horse";
}

TEST_F(CameraTest, AnimationEventsHideOrRemove) {
  StartGame();
  GameObject* a = world->CreateObject("a");
  GameObject* b = world->CreateObject("b");
  a->AddComponent<AnimationEvent>();
  b->AddComponent<AnimationEvent>();
  a->SendMessage("Desable_Obj");
  b->SendMessage("Destroid_obj");
  EXPECT_FALSE(a->activeSelf());
  a->SetActive(true);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_NE(world->Find("b"), nullptr) << "removal waits for the end of the frame";
  Run(kFrame);
  EXPECT_EQ(world->Find("b"), nullptr);
}

}  // namespace
}  // namespace paddock::test
