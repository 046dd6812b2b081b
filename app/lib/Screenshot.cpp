/*
 * Plays a session for a given time and saves its last frame as a picture. The off-screen target is
 * opened first, then the session and a view that draws into that target; the frames are played,
 * one picture is drawn and written, and the session quits.
 */
#include "app/lib/Screenshot.h"

#include <cmath>
#include <cstdio>

#include "app/lib/Headless.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "platform/Log.h"

namespace paddock::app {

void PlayAndDraw(Session& session, GameView& view, double seconds) {
  // Rounded to the nearest whole frame, so a quotient a hair below a whole number does not lose a
  // frame.
  const auto frames = static_cast<long long>(std::llround(seconds / kFrameTime));
  for (long long f = 0; f < frames && !session.world().quitting(); ++f) {
    session.Step(kFrameTime);
    view.Advance(session.world(), kFrameTime);
  }
  view.Draw(session.world());
}

int RunScreenshot(const Options& options) {
  platform::Debug::Quiet(true);
  // Runs before the picture or the session is opened, and ends the run by throwing SaveError when
  // the target belongs to a save.
  RefuseToOverwriteASave(options.screenshotFile, "--screenshot", options);
  std::string error;
  auto video = platform::sdl::Video::OpenOffscreen(kScreenshotWidth, kScreenshotHeight, error);
  if (!video) {
    std::fprintf(stderr, "paddock: cannot make an off-screen picture: %s\n", error.c_str());
    return 1;
  }
  // A picture of a fresh game unless a save is named: the same seed and seconds must give
  // the same picture on every machine.
  SessionConfig config = SessionConfigFrom(options);
  config.screenWidth = kScreenshotWidth;
  config.screenHeight = kScreenshotHeight;
  Session session(config);
  GameView view(*video, session.content());
  if (!view.ok()) {
    std::fprintf(stderr, "paddock: %s\n", view.error().c_str());
    return 1;
  }
  PlayAndDraw(session, view, options.seconds);
  // The picture is written before the quit, so it stays on disk even when a save problem below
  // returns 1.
  if (!video->SavePng(options.screenshotFile, error)) {
    std::fprintf(stderr, "paddock: cannot write %s: %s\n", options.screenshotFile.c_str(), error.c_str());
    return 1;
  }
  session.Quit();
  if (!session.saveProblem().empty()) {
    std::fprintf(stderr, "paddock: %s\n", session.saveProblem().c_str());
    return 1;
  }
  std::printf("screenshot: %s (%dx%d, %.1f simulated s, seed %llu)\n", options.screenshotFile.c_str(), kScreenshotWidth,
              kScreenshotHeight, options.seconds, static_cast<unsigned long long>(options.seed));
  return 0;
}

}  // namespace paddock::app
