// The real window on a display. CTest runs these under `xvfb-run -a` (see
// tests/CMakeLists.txt); without a display they are skipped, and the rest of the suite
// covers the same drawing off-screen.
#include "app/lib/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/lib/Headless.h"
#include "app/lib/Session.h"
#include "core/GameManager.h"
#include "core/PrefKeys.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Video.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"
#include "ui/Track.h"
#include "ui/UiManager.h"

using namespace paddock::app;

namespace {

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Each test has its own save folder and quiet logs, and both are undone even when an assertion
// stops the test half-way.
class WindowXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this under xvfb-run";
    platform::Debug::Quiet(true);
    data = std::filesystem::temp_directory_path() /
           (std::string("paddock-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
            std::to_string(::getpid()));
  }
  void TearDown() override {
    window.reset();
    if (!data.empty()) std::filesystem::remove_all(data);
    platform::Debug::Quiet(false);
  }
  // The game's own window on this test's save, a second into play.
  void OpenWindow() {
    Options options;
    options.dataDir = data.string();
    std::string error;
    window = GameWindow::Open(options, error);
    ASSERT_TRUE(window) << error;
    for (int f = 0; f < 60; ++f) ASSERT_TRUE(window->Frame(kFrameTime));
  }

  std::filesystem::path data;
  std::unique_ptr<GameWindow> window;
};

TEST_F(WindowXvfb, DrawsTheGameInARealWindowAndReadsTheFrameBack) {
  std::string error;
  auto video = platform::sdl::Video::OpenWindow({}, error);
  ASSERT_TRUE(video) << error;
  EXPECT_GE(video->width(), 180);
  SessionConfig c;
  c.contentDir = ResolveContentDir(Options{});
  c.screenWidth = video->width();
  c.screenHeight = video->height();
  Session session(c);
  GameView view(*video, session.content());
  ASSERT_TRUE(view.ok()) << view.error();
  for (int f = 0; f < 180; ++f) {
    session.Step(kFrameTime);
    view.Advance(session.world(), kFrameTime);
  }
  view.Draw(session.world());
  platform::sdl::Picture p = video->ReadPixels();
  video->Present();
  ASSERT_EQ(p.width, video->width());
  std::set<uint32_t> colours(p.pixels.begin(), p.pixels.end());
  EXPECT_GT(colours.size(), 100u) << "the frame read back is a picture of the game";
  EXPECT_GT(view.stats().worldTriangles, 500u);
  EXPECT_GT(view.stats().horsesDrawn, 0);
  session.Quit();
}

TEST_F(WindowXvfb, EscapeOpensTheSettingsAndClosingTheWindowQuitsTheGame) {
  OpenWindow();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(paddock::UiManager::inst && paddock::UiManager::inst->Setting_pnl) << "the game scene is up";
  EXPECT_FALSE(paddock::UiManager::inst->Setting_pnl->activeSelf());
  // The privacy notice of a first start has no close control: Escape leaves it.
  ASSERT_TRUE(paddock::UiManager::inst->Privacy_pnl->activeSelf());
  platform::sdl::PushEscape();
  ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_TRUE(paddock::UiManager::inst->Privacy_pnl->activeSelf());
  EXPECT_FALSE(paddock::UiManager::inst->Setting_pnl->activeSelf()) << "a panel is open";
  paddock::UiManager::inst->Privacy_pnl->SetActive(false);
  platform::sdl::PushEscape();
  ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_TRUE(paddock::UiManager::inst->Setting_pnl->activeSelf());
  EXPECT_TRUE(window->times.drew);
  // A second Escape closes them again.
  platform::sdl::PushEscape();
  ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_FALSE(paddock::UiManager::inst->Setting_pnl->activeSelf());

  // Minimised, nothing runs; restored, the game goes on.
  const double before = window->session().world().time();
  platform::sdl::PushWindowNotice(window->video(), platform::sdl::WindowNotice::Minimised);
  ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_FALSE(window->times.drew);
  EXPECT_EQ(window->session().world().time(), before);
  platform::sdl::PushWindowNotice(window->video(), platform::sdl::WindowNotice::Restored);
  ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_GT(window->session().world().time(), before);

  // Dragging the window's corner: the world's screen follows, and the picture fills it.
  window->video().SetSize(360, 640);
  for (int f = 0; f < 10; ++f) ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_EQ(window->session().world().screenWidth(), window->video().width());
  EXPECT_EQ(window->session().world().screenHeight(), window->video().height());
  EXPECT_EQ(window->video().height(), 640);
  EXPECT_EQ(window->video().width(), 360);

  EXPECT_FALSE(window->session().prefs().HasKey(paddock::keys::kOffLineGameEarnig));
  platform::sdl::PushQuit();
  EXPECT_FALSE(window->Frame(kFrameTime));
  EXPECT_TRUE(window->session().prefs().HasKey(paddock::keys::kOffLineGameEarnig)) << "the quit time stamp";
}

TEST_F(WindowXvfb, AClickGoesToTheInterfaceFirstAndOtherwiseTapsTheTrack) {
  OpenWindow();
  if (HasFatalFailure()) return;
  platform::World& world = window->session().world();
  // The privacy notice stands over everything on a first start: accept it with the mouse.
  auto clickAt = [&](platform::Vector2 screen) {
    // Screen pixels, origin bottom left, to window points, origin top left.
    int x = 0, y = 0;
    window->video().WindowPointOf(screen.x, screen.y, x, y);
    platform::sdl::PushMouse(x, y, true);
    ASSERT_TRUE(window->Frame(kFrameTime));
    platform::sdl::PushMouse(x, y, false);
    ASSERT_TRUE(window->Frame(kFrameTime));
  };
  auto centreOf = [&](const char* name) {
    platform::GameObject* obj = world.Find(name);
    EXPECT_TRUE(obj) << name;
    return obj ? obj->GetComponent<platform::RectTransform>()->ScreenRect().center() : platform::Vector2{};
  };
  auto& ui = world.Service<platform::UIService>();
  for (const char* name : {"Accept", "Close", "Ok"})
    for (platform::GameObject* o = world.Find(name); o; o = world.Find(name)) {
      platform::Vector2 at;
      auto* b = o->GetComponent<platform::Button>();
      if (!b || !ui.FindClickPoint(*b, at)) break;
      clickAt(at);
    }
  const int viewBefore = paddock::keys::CameraView();
  clickAt(centreOf("CameraButton"));
  EXPECT_EQ(paddock::keys::CameraView(), (viewBefore + 1) % 5) << "the camera button took the click";
  clickAt(centreOf("CameraButton"));
  clickAt(centreOf("CameraButton"));
  clickAt(centreOf("CameraButton"));
  clickAt(centreOf("CameraButton"));
  ASSERT_EQ(paddock::keys::CameraView(), viewBefore);

  // A click on the course, where no widget is, reaches the world: the track is tapped and
  // its horses sprint.
  const auto& horses = paddock::GameManager::inst->CurrantMap->mapData.AllHoresList;
  ASSERT_FALSE(horses.empty());
  // A new horse starts at a sprint and slows after a few seconds; wait for that.
  const float sprint = horses[0]->Speed();
  for (int f = 0; f < 600 && horses[0]->Speed() >= sprint; ++f) ASSERT_TRUE(window->Frame(kFrameTime));
  const float before = horses[0]->Speed();
  ASSERT_LT(before, sprint);
  const platform::Camera* cam = platform::Camera::MainOf(world);
  ASSERT_TRUE(cam);
  // A point of the lane that no widget covers and the ground takes.
  platform::Vector2 spot{-1, -1};
  for (const platform::GameObject* w : paddock::GameManager::inst->CurrantMap->Targets) {
    const platform::Vector3 s = cam->WorldToScreenPoint(w->transform.position());
    // Not behind the finish gate either, whose trigger takes the ray first.
    platform::RaycastHit hit;
    if (!ui.RouteAt({s.x, s.y}).taken && platform::Physics::Raycast(cam->ScreenPointToRay({s.x, s.y, 0}), hit) &&
        hit.collider->gameObject()->GetComponent<paddock::Track>()) {
      spot = {s.x, s.y};
      break;
    }
  }
  ASSERT_GE(spot.x, 0) << "every waypoint is under a widget";
  clickAt(spot);
  EXPECT_GT(horses[0]->Speed(), before) << "the tap made the horses run fast";
}

// A landscape window shows the whole portrait screen between black bars: every control of
// the main screen lies inside the picture and can be pressed, and the bars stay black.
TEST_F(WindowXvfb, ALandscapeWindowShowsTheWholePortraitScreenLetterboxed) {
  OpenWindow();
  if (HasFatalFailure()) return;
  platform::World& world = window->session().world();
  paddock::UiManager::inst->Privacy_pnl->SetActive(false);
  window->video().SetSize(900, 700);
  for (int f = 0; f < 30; ++f) ASSERT_TRUE(window->Frame(kFrameTime));
  platform::sdl::Video& video = window->video();
  ASSERT_EQ(video.outputWidth(), 900) << "the window manager took the new size";
  ASSERT_EQ(video.outputHeight(), 700);
  EXPECT_EQ(video.height(), 700);
  EXPECT_EQ(video.width(), 394);
  EXPECT_EQ(world.screenWidth(), video.width());
  auto& ui = world.Service<platform::UIService>();
  for (const char* name : {"Settings", "CameraButton", "TwoX1Min_btn", "GiftBox_Btn", "UpdateLevel_btn", "Track0"}) {
    SCOPED_TRACE(name);
    platform::GameObject* obj = world.Find(name);
    ASSERT_TRUE(obj);
    const platform::Rect r = obj->GetComponent<platform::RectTransform>()->ScreenRect();
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.xMax(), static_cast<float>(video.width()) + 0.5f);
    EXPECT_LE(r.yMax(), static_cast<float>(video.height()) + 0.5f);
    platform::Vector2 at;
    EXPECT_TRUE(ui.FindClickPoint(*obj->GetComponent<platform::Selectable>(), at)) << "not covered";
  }
  // The player level-up button stands clear of the track row.
  const platform::Rect level = world.Find("LevelStrip")->GetComponent<platform::RectTransform>()->ScreenRect();
  const platform::Rect row = world.Find("TrackRow")->GetComponent<platform::RectTransform>()->ScreenRect();
  EXPECT_GT(level.y, row.yMax());
  window->view().Draw(world);
  const platform::sdl::Picture shown = video.ReadPixels(true);
  video.Present();
  ASSERT_EQ(shown.width, 900);
  for (int y = 0; y < shown.height; y += 50) {
    EXPECT_EQ(shown.At(video.offsetX() / 2, y) & 0xFFFFFFu, 0u) << "the left bar is black at " << y;
    EXPECT_EQ(shown.At(shown.width - 1 - video.offsetX() / 2, y) & 0xFFFFFFu, 0u) << "the right bar at " << y;
  }
  std::set<uint32_t> colours;
  for (int y = 0; y < shown.height; y += 4)
    for (int x = video.offsetX(); x < video.offsetX() + video.width(); x += 4) colours.insert(shown.At(x, y));
  EXPECT_GT(colours.size(), 100u) << "the game between the bars";
  if (const char* dir = std::getenv("PADDOCK_SHOTS")) {
    std::string error;
    platform::sdl::SavePicturePng(shown, std::string(dir) + "/landscape-900x700.png", error);
  }
}

TEST_F(WindowXvfb, TheProgramPlaysInItsWindowAndQuitsCleanly) {
  const std::string cmd =
      std::string(PADDOCK_BINARY) + " --seconds 2 --autoplay greedy --data-dir " + data.string() + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Closing wrote the save: the quit notice ran.
  EXPECT_TRUE(std::filesystem::exists(data)) << "no save written";
}

TEST_F(WindowXvfb, TheBackgroundMusicReachesTheSoundCard) {
  // SDL's "disk" audio driver writes what would have been played into a file.
  std::filesystem::create_directories(data);
  const auto raw = data / "played.raw";
  const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() + " " + std::string(PADDOCK_BINARY) +
                          " --seconds 2 --data-dir " + (data / "save").string() + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44100u) << "a second of sound at least";
  size_t loud = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    loud += v > 1000 || v < -1000;
  }
  EXPECT_GT(loud, bytes.size() / 20) << "the tune is not silence";
}

}  // namespace
