// Drawing one frame of the game with the software renderer into a 540x960 picture, the
// window's default size: the whole frame, the world alone and the interface alone, after a
// minute of play by the greedy automatic player, with the shipped content's one horse and
// with a stable of 60 and 300 horses on the track in view. The window keeps 60 frames per
// second while a frame stays well under 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/lib/Screenshot.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "core/GameManager.h"
#include "platform/Log.h"
#include "tracks/MapManagment.h"

using namespace paddock;
using namespace paddock::app;

namespace {

struct Scene {
  std::unique_ptr<platform::sdl::Video> video;
  std::unique_ptr<Session> session;
  std::unique_ptr<GameView> view;

  explicit Scene(int horses) {
    platform::Debug::Quiet(true);
    std::string error;
    video = platform::sdl::Video::OpenOffscreen(kScreenshotWidth, kScreenshotHeight, error);
    SessionConfig c;
    c.contentDir = ResolveContentDir(Options{});
    c.autoplay = "greedy";
    c.screenWidth = kScreenshotWidth;
    c.screenHeight = kScreenshotHeight;
    session = std::make_unique<Session>(c);
    view = std::make_unique<GameView>(*video, session->content());
    PlayAndDraw(*session, *view, 50);
    if (GameManager::inst && GameManager::inst->CurrantMap)
      for (int i = 1; i < horses; ++i) GameManager::inst->CurrantMap->GanaretHores();
    PlayAndDraw(*session, *view, 10);
  }
};

// One game at a time: game code reaches its world and singletons through globals.
Scene& SceneWith(int horses) {
  static std::unique_ptr<Scene> scene;
  static int current = -1;
  if (current != horses) {
    scene.reset();
    scene = std::make_unique<Scene>(horses);
    current = horses;
  }
  return *scene;
}

void BM_Frame(benchmark::State& state) {
  Scene& s = SceneWith(static_cast<int>(state.range(0)));
  for (auto _ : state) s.view->Draw(s.session->world());
  state.counters["horses"] = s.view->stats().horsesDrawn;
  state.counters["triangles"] = static_cast<double>(s.view->stats().worldTriangles);
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_WorldOnly(benchmark::State& state) {
  Scene& s = SceneWith(static_cast<int>(state.range(0)));
  for (auto _ : state) s.view->DrawWorld(s.session->world());
}
BENCHMARK(BM_WorldOnly)->Arg(1)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_InterfaceOnly(benchmark::State& state) {
  Scene& s = SceneWith(1);
  for (auto _ : state) s.view->DrawInterface(s.session->world());
  state.counters["items"] = static_cast<double>(s.view->stats().interfaceItems);
}
BENCHMARK(BM_InterfaceOnly)->Unit(benchmark::kMillisecond);

}  // namespace
