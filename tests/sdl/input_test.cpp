/*
 * Feeds made-up mouse, window and key events into the SDL queue and checks what Input::Poll makes
 * of them. Pointer events pass from Poll into the World and are looked at after a Tick, where a
 * spy service has collected them. Focus and pause notices reach components during Poll itself,
 * while quit and escape come back in its result. The fixture polls once before a test starts, so
 * that events from opening the window don't mix with the pushed ones.
 */
#include "platform/sdl/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/World.h"
#include "platform/sdl/Video.h"

using namespace platform;
using namespace platform::sdl;

namespace {

// Sees every pointer event before the interface does, and keeps it.
class PointerSpy : public EngineService {
 public:
  explicit PointerSpy(World&) {}
  bool HandlePointer(const PointerEvent& e) override {
    events.push_back(e);
    return true;
  }
  int inputOrder() const override { return -1; }
  std::vector<PointerEvent> events;
};

// Both callbacks write to one log, so a test can check the order of focus and pause notices
// relative to each other as well as their number.
class NoticeSpy : public Component {
 public:
  void OnApplicationFocus(bool f) override { log.push_back(f ? "focus" : "blur"); }
  void OnApplicationPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
  std::vector<std::string> log;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    video =
        Video::OpenWindow({.width = 180, .height = 320, .software = true, .hidden = true, .driver = "dummy"}, error);
    // Skipping here also keeps the test body from running, so the bodies can use video, world and
    // spy without checking for null.
    if (!video) GTEST_SKIP() << "no dummy video driver: " << error;
    world = std::make_unique<World>(WorldConfig{.screenWidth = video->width(), .screenHeight = video->height()});
    spy = &world->Service<PointerSpy>();
    notices = world->CreateObject("spy")->AddComponent<NoticeSpy>();
    input.Poll(*world, *video);  // whatever the window said when it opened
    notices->log.clear();
  }
  std::unique_ptr<Video> video;
  std::unique_ptr<World> world;
  PointerSpy* spy = nullptr;
  NoticeSpy* notices = nullptr;
  Input input;
};

TEST_F(InputTest, PressesReachTheWorldWithTheOriginAtTheBottomLeft) {
  // The queue is filled before a single Poll, so the press, drag and release must come out in the
  // order they went in.
  PushMouse(10, 20, true);
  PushMouseMove(15, 25);
  PushMouse(15, 25, false);
  PushMouseMove(50, 50);  // no button held: not a drag
  InputResult r = input.Poll(*world, *video);
  EXPECT_FALSE(r.quit);
  world->Tick(1.0f / 60);
  ASSERT_EQ(spy->events.size(), 3u);
  EXPECT_EQ(spy->events[0].kind, PointerEvent::Kind::Down);
  // A window pixel is reported at its centre, hence the added half. The y axis is turned over: in
  // a picture 320 high, window row 20 becomes 320 - 20.5 = 299.5.
  EXPECT_FLOAT_EQ(spy->events[0].position.x, 10.5f);
  EXPECT_FLOAT_EQ(spy->events[0].position.y, video->height() - 20.5f);
  EXPECT_EQ(spy->events[1].kind, PointerEvent::Kind::Move);
  EXPECT_EQ(spy->events[2].kind, PointerEvent::Kind::Up);
  EXPECT_FLOAT_EQ(spy->events[2].position.y, video->height() - 25.5f);
}

// A window of another shape shows the portrait picture whole, centred between black bars:
// presses are counted from the picture's corner, and a press on a bar reaches nothing.
TEST(InputLetterbox, PressesAreCountedFromThePictureAndBarsTakeNothing) {
  // A window size, then the picture size and bar widths expected from it. For 900x700 the full
  // height is used, 700 * 9 / 16 = 393.75 rounds to 394, and (900 - 394) / 2 leaves 253 on the
  // left.
  struct Case {
    int width, height;
    int pictureWidth, pictureHeight, offsetX, offsetY;
  };
  const Case cases[] = {
      {900, 700, 394, 700, 253, 0},  // landscape: bars left and right
      {360, 960, 360, 640, 0, 160},  // taller than portrait: bars above and below
      {540, 960, 540, 960, 0, 0},    // the game's own shape: no bars
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string error;
    auto video = Video::OpenWindow(
        {.width = c.width, .height = c.height, .software = true, .hidden = true, .driver = "dummy"}, error);
    if (!video) GTEST_SKIP() << "no dummy video driver: " << error;
    // An assert, because the expected sizes and offsets below mean nothing for a window of another
    // size.
    ASSERT_EQ(video->outputWidth(), c.width) << "the dummy driver keeps the size asked for";
    EXPECT_EQ(video->width(), c.pictureWidth);
    EXPECT_EQ(video->height(), c.pictureHeight);
    EXPECT_EQ(video->offsetX(), c.offsetX);
    EXPECT_EQ(video->offsetY(), c.offsetY);
    World world(WorldConfig{.screenWidth = video->width(), .screenHeight = video->height()});
    auto& spy = world.Service<PointerSpy>();
    Input input;
    input.Poll(world, *video);
    if (c.offsetX > 0 || c.offsetY > 0) {
      // An axis without bars uses 5, which is within the picture, so the other axis alone puts the
      // point on a bar: (126, 5) in the landscape case and (5, 80) in the tall one.
      PushMouse(c.offsetX > 0 ? c.offsetX / 2 : 5, c.offsetY > 0 ? c.offsetY / 2 : 5, true);  // on a bar
      PushMouse(c.offsetX > 0 ? c.offsetX / 2 : 5, c.offsetY > 0 ? c.offsetY / 2 : 5, false);
    }
    PushMouse(c.offsetX + 10, c.offsetY + 20, true);
    input.Poll(world, *video);
    world.Tick(1.0f / 60);
    ASSERT_EQ(spy.events.size(), 1u) << "only the press on the picture";
    EXPECT_FLOAT_EQ(spy.events[0].position.x, 10.5f);
    EXPECT_FLOAT_EQ(spy.events[0].position.y, c.pictureHeight - 20.5f);
    int x = 0, y = 0;
    // The way back must undo the mapping: 10.5 in the 900 wide window returns to pixel 253 + 10 =
    // 263.
    video->WindowPointOf(10.5f, c.pictureHeight - 20.5f, x, y);
    EXPECT_EQ(x, c.offsetX + 10);
    EXPECT_EQ(y, c.offsetY + 20);
  }
}

TEST_F(InputTest, FocusAndMinimisingBecomeTheApplicationNotices) {
  PushWindowNotice(*video, WindowNotice::FocusLost);
  PushWindowNotice(*video, WindowNotice::FocusLost);  // said twice, told once
  PushWindowNotice(*video, WindowNotice::Minimised);
  input.Poll(*world, *video);
  // The minimised state is remembered between polls; it holds until a later Poll reads the
  // Restored notice.
  EXPECT_TRUE(input.minimised());
  PushWindowNotice(*video, WindowNotice::Restored);
  PushWindowNotice(*video, WindowNotice::FocusGained);
  input.Poll(*world, *video);
  EXPECT_FALSE(input.minimised());
  // No Tick has run, so Poll must have delivered these itself.
  EXPECT_EQ(notices->log, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

TEST_F(InputTest, ClosingAndEscapeAreHandedBackToTheProgram) {
  PushEscape();
  InputResult r = input.Poll(*world, *video);
  EXPECT_TRUE(r.escape);
  EXPECT_FALSE(r.quit);
  PushQuit();
  EXPECT_TRUE(input.Poll(*world, *video).quit);
}

}  // namespace
