// The real window on a display. CTest runs these under `xvfb-run -a` (see
// tests/CMakeLists.txt); without a display they are skipped, and the rest of the suite
// covers the same drawing off-screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/lib/Headless.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "platform/Log.h"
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

}  // namespace
