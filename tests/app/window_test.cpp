// The real window on a display. CTest runs these under `xvfb-run -a` (see
// tests/CMakeLists.txt); without a display they are skipped, and the rest of the suite
// covers the same drawing off-screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <set>
#include <string>

#include "app/lib/Headless.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "core/PrefKeys.h"
#include "platform/Log.h"
#include "platform/sdl/Input.h"
#include "ui/UiManager.h"
#include "platform/sdl/Video.h"

using namespace paddock::app;

namespace {

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

TEST(WindowXvfb, DrawsTheGameInARealWindowAndReadsTheFrameBack) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this under xvfb-run";
  platform::Debug::Quiet(true);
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
  platform::Debug::Quiet(false);
}

TEST(WindowXvfb, EscapeOpensTheSettingsAndClosingTheWindowQuitsTheGame) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this under xvfb-run";
  platform::Debug::Quiet(true);
  const auto data = std::filesystem::temp_directory_path() / ("paddock-frames-" + std::to_string(::getpid()));
  Options options;
  options.dataDir = data.string();
  std::string error;
  auto window = GameWindow::Open(options, error);
  ASSERT_TRUE(window) << error;
  for (int f = 0; f < 60; ++f) ASSERT_TRUE(window->Frame(kFrameTime));
  ASSERT_TRUE(paddock::UiManager::inst && paddock::UiManager::inst->Setting_pnl) << "the game scene is up";
  EXPECT_FALSE(paddock::UiManager::inst->Setting_pnl->activeSelf());
  platform::sdl::PushEscape();
  ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_TRUE(paddock::UiManager::inst->Setting_pnl->activeSelf());
  EXPECT_TRUE(window->times.drew);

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
  window->video().SetSize(400, 720);
  for (int f = 0; f < 10; ++f) ASSERT_TRUE(window->Frame(kFrameTime));
  EXPECT_EQ(window->session().world().screenWidth(), window->video().width());
  EXPECT_EQ(window->session().world().screenHeight(), window->video().height());
  EXPECT_EQ(window->video().height(), 720);

  EXPECT_FALSE(window->session().prefs().HasKey(paddock::keys::kOffLineGameEarnig));
  platform::sdl::PushQuit();
  EXPECT_FALSE(window->Frame(kFrameTime));
  EXPECT_TRUE(window->session().prefs().HasKey(paddock::keys::kOffLineGameEarnig)) << "the quit time stamp";
  window.reset();
  std::filesystem::remove_all(data);
  platform::Debug::Quiet(false);
}

TEST(WindowXvfb, TheProgramPlaysInItsWindowAndQuitsCleanly) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this under xvfb-run";
  const auto data = std::filesystem::temp_directory_path() / ("paddock-window-" + std::to_string(::getpid()));
  const std::string cmd = std::string(PADDOCK_BINARY) + " --seconds 2 --autoplay greedy --data-dir " + data.string() +
                          " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Closing wrote the save: the quit notice ran.
  EXPECT_TRUE(std::filesystem::exists(data)) << "no save written";
  std::filesystem::remove_all(data);
}

TEST(WindowXvfb, TheBackgroundMusicReachesTheSoundCard) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display; ctest runs this under xvfb-run";
  // SDL's "disk" audio driver writes what would have been played into a file.
  const auto dir = std::filesystem::temp_directory_path() / ("paddock-sound-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto raw = dir / "played.raw";
  const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() + " " + std::string(PADDOCK_BINARY) +
                          " --seconds 2 --data-dir " + (dir / "save").string() + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  ASSERT_GT(bytes.size(), 44100u) << "a second of sound at least";
  size_t loud = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    loud += v > 1000 || v < -1000;
  }
  EXPECT_GT(loud, bytes.size() / 20) << "the tune is not silence";
}

}  // namespace
