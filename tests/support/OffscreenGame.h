// The shipped game drawn off screen at the screenshot's size, as `paddock --screenshot` draws
// it: for tests that look at the picture or at what is drawn where.
#pragma once

#include <memory>
#include <string>

#include "app/lib/Options.h"
#include "app/lib/Screenshot.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"

namespace paddock::test {

struct OffscreenGame {
  std::unique_ptr<platform::sdl::Video> video;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<app::GameView> view;

  // Seed 1, an automatic player when one is named. Empty when it opened, else what failed.
  std::string Open(const std::string& autoplay = "") {
    std::string error;
    video = platform::sdl::Video::OpenOffscreen(app::kScreenshotWidth, app::kScreenshotHeight, error);
    if (!video) return error.empty() ? "no offscreen video" : error;
    app::SessionConfig c;
    c.contentDir = app::ResolveContentDir(app::Options{});
    c.seed = 1;
    c.autoplay = autoplay;
    c.screenWidth = app::kScreenshotWidth;
    c.screenHeight = app::kScreenshotHeight;
    session = std::make_unique<app::Session>(c);
    view = std::make_unique<app::GameView>(*video, session->content());
    return view->ok() ? std::string() : view->error();
  }
};

}  // namespace paddock::test
