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
        Video::OpenWindow({.width = 200, .height = 400, .software = true, .hidden = true, .driver = "dummy"}, error);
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
  PushMouse(10, 20, true);
  PushMouseMove(15, 25);
  PushMouse(15, 25, false);
  PushMouseMove(50, 50);  // no button held: not a drag
  InputResult r = input.Poll(*world, *video);
  EXPECT_FALSE(r.quit);
  world->Tick(1.0f / 60);
  ASSERT_EQ(spy->events.size(), 3u);
  EXPECT_EQ(spy->events[0].kind, PointerEvent::Kind::Down);
  EXPECT_FLOAT_EQ(spy->events[0].position.x, 10.5f);
  EXPECT_FLOAT_EQ(spy->events[0].position.y, video->height() - 20.5f);
  EXPECT_EQ(spy->events[1].kind, PointerEvent::Kind::Move);
  EXPECT_EQ(spy->events[2].kind, PointerEvent::Kind::Up);
  EXPECT_FLOAT_EQ(spy->events[2].position.y, video->height() - 25.5f);
}

TEST_F(InputTest, FocusAndMinimisingBecomeTheApplicationNotices) {
  PushWindowNotice(*video, WindowNotice::FocusLost);
  PushWindowNotice(*video, WindowNotice::FocusLost);  // said twice, told once
  PushWindowNotice(*video, WindowNotice::Minimised);
  input.Poll(*world, *video);
  EXPECT_TRUE(input.minimised());
  PushWindowNotice(*video, WindowNotice::Restored);
  PushWindowNotice(*video, WindowNotice::FocusGained);
  input.Poll(*world, *video);
  EXPECT_FALSE(input.minimised());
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
