/*
 * Exercises the camera rigs and scene movers by running a game world and reading back object
 * state. The CameraTest cases start a game through the fixture, press the UI's camera button or
 * tick the world, then check which view is active or how far something has moved. The chosen view
 * lives in the "CameraView" preference, so it outlasts a press and carries from one track's rig to
 * another. The last test builds its own world from the shipped content and projects each course to
 * screen coordinates.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <filesystem>

#include "platform/UI.h"
#include "race/AnimationEvent.h"
#include "race/CameraManagment.h"
#include "race/SceneMovers.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

// Rig returns a track's camera object, whose first five children are the views. ShownView reads
// their own active flags, so it reports a view even if a parent is inactive.
class CameraTest : public GameFixture {
 protected:
  GameObject* Rig(int t = 0) { return track(t).Camera; }
  // Gives the index of the single active view, -1 when none is active and -2 when several are. The
  // separate -2 makes two views left on together fail a test instead of passing as the last one
  // found.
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

// The 7 is stored before StartGame so that the rig opens with it. The press must restart at view
// 0, not count on modulo five, since (7 + 1) % 5 would give 3.
TEST_F(CameraTest, AStoredViewOutOfRangeShowsNoneUntilAPress) {
  store.SetInt("CameraView", 7);
  StartGame();
  EXPECT_EQ(ShownView(), -1);
  ui().CameraAngleChange();
  EXPECT_EQ(ShownView(), 0);
  EXPECT_EQ(store.GetInt("CameraView", -1), 0);
}

// Two presses go from view 0 to view 2. The second rig never gets a press, so it can show 2 only
// by taking up the shared choice when it opens.
TEST_F(CameraTest, AnotherTrackOpensInTheSameView) {
  StartGame();
  ui().CameraAngleChange();
  ui().CameraAngleChange();
  Rig(0)->SetActive(false);
  track(1).gameObject()->SetActive(true);
  Rig(1)->SetActive(true);
  EXPECT_EQ(ShownView(1), 2);
}

// Rotate turns by elapsed time, while Rotation and ScrollBackGround advance once per fixed step.
// Running half a second at 20 fps and another at 120 fps tells the two apart and shows that
// neither depends on the frame rate.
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
  // The baselines are read after the zero-length tick, so anything done at start-up stays out of
  // the measurements. Ten ticks of 0.05 s then give 50 degrees, or 100 degrees a second.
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
  // Counted from steps0 again, so it spans both halves: one second and about 50 steps, which moves
  // the image offset by about 0.5.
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
  // Both vectors have unit length, so a dot product above 0.999 means the view direction is within
  // about 2.6 degrees of the horse.
  EXPECT_GT(Vector3::Dot(toHorse, cam->transform.forward()), 0.999f) << "it looks at the horse";
}

TEST_F(CameraTest, AnimationEventsHideOrRemove) {
  StartGame();
  GameObject* a = world->CreateObject("a");
  GameObject* b = world->CreateObject("b");
  a->AddComponent<AnimationEvent>();
  b->AddComponent<AnimationEvent>();
  // SendMessage finds its handler by this string, so the spelling here must match the handler's
  // name exactly.
  a->SendMessage("Desable_Obj");
  b->SendMessage("Destroid_obj");
  EXPECT_FALSE(a->activeSelf());
  a->SetActive(true);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_NE(world->Find("b"), nullptr) << "removal waits for the end of the frame";
  Run(kFrame);
  EXPECT_EQ(world->Find("b"), nullptr);
}

// The shipped tracks' overview views (the first, which a new player sees, and the one from
// straight above) show the whole course, lane included, between the level strip at the top
// and the track row at the bottom of a portrait screen: no horse runs out of sight.
TEST(ShippedCameraViews, TheOverviewsShowTheWholeLoopAboveTheTrackRow) {
  MemoryPrefStore store;
  ScopedPrefs scoped{store};
  const scenes::GameContent content = scenes::LoadGameContent(std::filesystem::path(PADDOCK_SOURCE_DIR) / "content");
  World world(WorldConfig{.seed = 1, .screenWidth = 540, .screenHeight = 960});
  scenes::BuildGameScene(world, content, scenes::Settings{});
  world.Tick(kFrame);
  UiManager& ui = *UiManager::inst;
  const Rect row = world.Find("TrackRow")->GetComponent<RectTransform>()->ScreenRect();
  const Rect strip = world.Find("LevelStrip")->GetComponent<RectTransform>()->ScreenRect();
  GameManager::LevelNo() = 1000;
  for (size_t t = 0; t < content.tracks.size(); ++t) {
    const scenes::TrackDef& def = content.tracks[t];
    MapManagment& track = *GameManager::inst->AllMapList[t];
    track.mapData.ThisIslocked() = false;
    ui.SelectedMap(static_cast<int32_t>(t));
    for (int view : {0, 3}) {
      SCOPED_TRACE(def.MapName + ", view " + std::to_string(view));
      CameraManagment::CameraView() = view;
      // The view is written straight to the preference, with no button press, so the rig is
      // switched off and on to take it up before the tick.
      track.Camera->SetActive(false);
      track.Camera->SetActive(true);
      world.Tick(kFrame);
      const Camera* cam = Camera::MainOf(world);
      ASSERT_TRUE(cam);
      // Pads the waypoints by half the finish line's width, but at least 1: a width of 6 gives 3,
      // a width of 1 still gives 1. The four offsets below apply it along both ground axes.
      const float lane = std::max(1.0f, def.finish.size.x * 0.5f);
      float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
      for (const Vector3& w : def.waypoints)
        for (Vector3 d : {Vector3{lane, 0, 0}, Vector3{-lane, 0, 0}, Vector3{0, 0, lane}, Vector3{0, 0, -lane}}) {
          // Waypoints are relative to the track, so its position is added before projecting.
          const Vector3 s = cam->WorldToScreenPoint(track.transform().position() + w + d);
          low = std::min(low, s.y);
          high = std::max(high, s.y);
          left = std::min(left, s.x);
          right = std::max(right, s.x);
        }
      // Screen y grows upwards here: the lowest point must clear the row's top edge and the
      // highest must stay below the strip's bottom edge. The 540 further down is the screen width
      // given to the world above.
      EXPECT_GE(low, row.yMax()) << "the bottom bend runs under the track row";
      EXPECT_LE(high, strip.y) << "the far bend runs under the level strip";
      EXPECT_GE(left, 0);
      EXPECT_LE(right, 540);
    }
  }
}

}  // namespace
}  // namespace paddock::test
