// Drawing one frame of the game with the software renderer into a 540x960 picture, the
// window's default size.
//
// BM_Frame, BM_WorldOnly, BM_InterfaceOnly: after a minute of play by the greedy automatic
// player, with the shipped content's stable and with 60 and 300 horses on the track in view.
// The window keeps 60 frames per second while a frame stays well under 16.7 ms.
//
// Side by side, what two choices of the renderer save (compare the pairs in one run):
//   BM_Ground/cast vs BM_Ground/triangles: the flat ground painted row by row against the
//     same shapes as triangles;
//   BM_PanelOpen/folded vs BM_PanelOpen/blended: a panel's screen-wide veil folded into the
//     colours under it against blending it over the screen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/lib/Screenshot.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "core/GameManager.h"
#include "platform/Log.h"
#include "platform/sdl/GroundCaster.h"
#include "platform/sdl/Models.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/WorldRenderer.h"
#include "scenes/Content.h"
#include "tracks/MapManagment.h"

using namespace paddock;
using namespace paddock::app;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;

namespace {

struct Scene {
  std::unique_ptr<platform::sdl::Video> video;
  std::unique_ptr<Session> session;
  std::unique_ptr<GameView> view;

  Scene(int horses, const std::string& autoplay, double seconds) {
    platform::Debug::Quiet(true);
    std::string error;
    video = platform::sdl::Video::OpenOffscreen(kScreenshotWidth, kScreenshotHeight, error);
    SessionConfig c;
    c.contentDir = ResolveContentDir(Options{});
    c.autoplay = autoplay;
    c.screenWidth = kScreenshotWidth;
    c.screenHeight = kScreenshotHeight;
    session = std::make_unique<Session>(c);
    view = std::make_unique<GameView>(*video, session->content());
    PlayAndDraw(*session, *view, seconds);
    if (horses > 1 && GameManager::inst && GameManager::inst->CurrantMap) {
      for (int i = 1; i < horses; ++i) GameManager::inst->CurrantMap->GanaretHores();
      PlayAndDraw(*session, *view, 10);
    }
  }
};

// One game at a time: game code reaches its world and singletons through globals.
Scene& SceneFor(int horses, const std::string& autoplay = "greedy", double seconds = 50) {
  static std::unique_ptr<Scene> scene;
  static std::string current;
  const std::string key = std::to_string(horses) + autoplay + std::to_string(seconds);
  if (current != key) {
    scene.reset();
    scene = std::make_unique<Scene>(horses, autoplay, seconds);
    current = key;
  }
  return *scene;
}

void BM_Frame(benchmark::State& state) {
  Scene& s = SceneFor(static_cast<int>(state.range(0)));
  for (auto _ : state) s.view->Draw(s.session->world());
  state.counters["horses"] = s.view->stats().horsesDrawn;
  state.counters["triangles"] = static_cast<double>(s.view->stats().worldTriangles);
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_WorldOnly(benchmark::State& state) {
  Scene& s = SceneFor(static_cast<int>(state.range(0)));
  for (auto _ : state) s.view->DrawWorld(s.session->world());
}
BENCHMARK(BM_WorldOnly)->Arg(1)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_InterfaceOnly(benchmark::State& state) {
  Scene& s = SceneFor(1);
  for (auto _ : state) s.view->DrawInterface(s.session->world());
  state.counters["items"] = static_cast<double>(s.view->stats().interfaceItems);
}
BENCHMARK(BM_InterfaceOnly)->Unit(benchmark::kMillisecond);

// The first track seen through its first camera view, its ground either way.
void BM_Ground(benchmark::State& state) {
  const bool cast = state.range(0) == 1;
  state.SetLabel(cast ? "cast" : "triangles");
  static const scenes::GameContent content = scenes::LoadGameContent(ResolveContentDir(Options{}));
  const scenes::TrackDef& def = content.tracks[0];
  platform::sdl::TrackLook look;
  look.course = def.waypoints;
  look.laneHalfWidth = def.finish.size.x * 0.5f;
  look.groundSize = def.groundSize;
  look.groundColor = def.groundColor;
  look.courseColor = def.courseColor;
  look.finishCenter = def.finish.center;
  look.finishSize = def.finish.size;
  const auto shapes = platform::sdl::BuildTrackGround(look, def.origin);
  // The same shapes as triangles: rectangles in small cells, rings as quads between loops.
  platform::sdl::Mesh mesh;
  mesh.layer = platform::sdl::Layer::Ground;
  for (const auto& shape : shapes) {
    if (shape.loops.size() == 1) {
      Vector2 lo = shape.loops[0][0], hi = shape.loops[0][2];
      mesh.AddGroundRect(lo, hi, 0, 4, shape.color, shape.alternate);
      continue;
    }
    for (size_t l = 0; l + 1 < shape.loops.size(); l += 2)
      for (size_t i = 0; i < shape.loops[l].size(); ++i) {
        const size_t j = (i + 1) % shape.loops[l].size();
        auto P = [](Vector2 v) { return Vector3{v.x, 0, v.y}; };
        mesh.AddQuad(P(shape.loops[l][i]), P(shape.loops[l][j]), P(shape.loops[l + 1][j]), P(shape.loops[l + 1][i]),
                     shape.color, Vector3::up());
      }
  }
  std::string error;
  auto video = platform::sdl::Video::OpenOffscreen(kScreenshotWidth, kScreenshotHeight, error);
  const scenes::CameraViewDef& cam = def.cameraViews[0];
  platform::sdl::View view;
  view.position = def.origin + cam.position;
  view.rotation =
      cam.lookAt ? Quaternion::LookRotation(def.origin + *cam.lookAt - view.position) : Quaternion::Euler(cam.rotation);
  view.fieldOfView = cam.fieldOfView;
  view.width = kScreenshotWidth;
  view.height = kScreenshotHeight;
  platform::sdl::GroundCaster caster;
  caster.targetFormat = video->pixelFormat();
  for (const auto& shape : shapes) caster.Add(shape);
  platform::sdl::WorldRenderer renderer;
  platform::sdl::Painter painter(video->renderer());
  for (auto _ : state) {
    if (cast) {
      caster.Draw(video->renderer(), view, renderer.lighting);
    } else {
      painter.FillScreenRect(0, 0, kScreenshotWidth, kScreenshotHeight, renderer.lighting.haze);
      renderer.Begin(view);
      renderer.Draw(mesh, {}, Quaternion::identity());
      renderer.Flush(video->renderer());
    }
  }
}
BENCHMARK(BM_Ground)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A fresh game's first seconds: the privacy notice stands over the main screen.
void BM_PanelOpen(benchmark::State& state) {
  const bool folded = state.range(0) == 1;
  state.SetLabel(folded ? "folded" : "blended");
  Scene& s = SceneFor(1, "", 1);
  s.view->interfaceRenderer().foldVeils = folded;
  for (auto _ : state) s.view->Draw(s.session->world());
  s.view->interfaceRenderer().foldVeils = true;
}
BENCHMARK(BM_PanelOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
