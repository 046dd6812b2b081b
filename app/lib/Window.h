// The game in a window, and the picture of the game that the window and the screenshot
// share.
//
// GameView turns the running game into a picture: the shown tracks built from their content
// as low-poly scenery (field, turf, lane, rails, finish line, starting gate, trees), the
// horses as shaded bodies in the colour of their template with legs that stride with the
// animator's "Forward", world effects as sparkles, all through the main camera; then the
// whole interface on top. It reads the game and never changes it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/lib/Options.h"
#include "platform/Device.h"
#include "platform/World.h"
#include "platform/sdl/GroundCaster.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Mesh.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/UiRenderer.h"
#include "platform/sdl/Video.h"
#include "platform/sdl/WorldRenderer.h"
#include "scenes/Content.h"

namespace platform {
class ParticleSystem;
class PrefStore;
}  // namespace platform
namespace paddock {
class MapManagment;
class Coins_Potli_Managment;
}  // namespace paddock

namespace paddock::app {

struct FrameStats {
  size_t worldTriangles = 0;
  size_t interfaceItems = 0;
  int horsesDrawn = 0;
  // Milliseconds of the last frame: sky and flat ground, everything standing, the interface.
  double groundMs = 0, solidsMs = 0, interfaceMs = 0;
};

class GameView {
 public:
  GameView(platform::sdl::Video& video, const scenes::GameContent& content);

  // Fails when the font cannot be opened; the message says what to install.
  bool ok() const { return text_.ok(); }
  const std::string& error() const { return text_.error(); }

  // Once a frame, drawn or not, with the frame time: keeps the horses striding.
  void Advance(platform::World& world, float dt);
  // Draws the frame into the video target (the caller presents or saves it): the world,
  // then the interface over it.
  void Draw(platform::World& world);
  void DrawWorld(platform::World& world);
  void DrawInterface(platform::World& world);

  const FrameStats& stats() const { return stats_; }
  platform::sdl::WorldRenderer& worldRenderer() { return world_; }
  platform::sdl::UiRenderer& interfaceRenderer() { return ui_; }
  platform::sdl::GroundCaster& groundCaster() { return ground_; }

 private:
  struct TrackScenery {
    const platform::GameObject* root = nullptr;
    const MapManagment* track = nullptr;
    const scenes::TrackDef* def = nullptr;
    platform::sdl::Mesh mesh;                        // what stands up
    std::vector<platform::sdl::GroundShape> ground;  // what lies flat
    platform::sdl::Mesh shadow;                      // a unit disc in the colour of a shadow on the lane
    float radius = 0;
  };
  struct Stride {
    float phase = 0;
    uint64_t seenFrame = 0;
  };
  void SyncScenery(platform::World& world);
  void DrawTracks(platform::World& world);
  void DrawHorse(const platform::GameObject& horse, float stridePhase, const platform::sdl::Mesh& shadow);
  void DrawEffect(const platform::ParticleSystem& effect);
  void DrawCoinBag(const Coins_Potli_Managment& bag);
  const platform::sdl::Mesh& BodyFor(const std::string& tag, int detail);
  const scenes::HorseTemplateDef& TemplateFor(const std::string& tag) const;

  platform::sdl::Video& video_;
  const scenes::GameContent& content_;
  platform::sdl::TextCache text_;
  platform::sdl::WorldRenderer world_;
  platform::sdl::GroundCaster ground_;
  platform::sdl::UiRenderer ui_;
  std::vector<TrackScenery> tracks_;
  std::vector<const platform::GameObject*> trackRoots_;
  std::map<std::pair<std::string, int>, platform::sdl::Mesh> bodies_;  // by tag and detail
  std::unordered_map<const platform::GameObject*, Stride> strides_;
  platform::sdl::Mesh legs_;
  platform::sdl::Mesh coinBag_, whiteBag_;
  float bagSize_ = 0;
  std::vector<const platform::GameObject*> sceneryWalk_;
  uint64_t frame_ = 0;
  FrameStats stats_;
};

class Session;

// The game in its window, one frame at a time: window events in (presses, focus,
// minimising, Escape for the settings, closing), one step of the game, the picture out.
class GameWindow {
 public:
  // Null with `error` filled when no window opens; bad content throws as Session does.
  // `save`, when given, is the store played on instead of the one in the data directory (the
  // browser build's, over the page's storage); it outlives the window.
  static std::unique_ptr<GameWindow> Open(const Options& options, std::string& error,
                                          platform::PrefStore* save = nullptr);
  ~GameWindow();  // gives the quit notice if the window was not closed
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // False once the window has been closed, the quit notice given.
  bool Frame(float dt);

  struct FrameTimes {
    bool drew = false;  // false while minimised: nothing ran
    double stepMs = 0, drawMs = 0, presentMs = 0;
  };
  FrameTimes times;  // of the last frame

  Session& session() { return *session_; }
  platform::sdl::Video& video() { return *video_; }
  GameView& view() { return *view_; }

 private:
  GameWindow() = default;
  std::unique_ptr<platform::sdl::Video> video_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<GameView> view_;
  platform::sdl::Input input_;
  platform::SystemDeviceBackend device_;
  platform::DeviceBackend* previousDevice_ = nullptr;
  bool deviceInstalled_ = false;
};

// `paddock` with no mode: opens the window and plays until it is closed (or, with
// --seconds, for that long). Exit code 1 when no window can be opened.
int RunWindow(const Options& options);

}  // namespace paddock::app
