// Sections: from the game to models; GameView; the window and its loop.
#include "app/lib/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/lib/Session.h"
#include "boosts/Coins_Potli_Managment.h"
#include "core/GameManager.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Effects.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Mixer.h"
#include "platform/sdl/Models.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock::app {

using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using platform::sdl::HorseDetail;
using platform::sdl::Layer;
using platform::sdl::Mesh;
using platform::sdl::Shade;

namespace {

// ---------------------------------------------------------------- from the game to models

// Particle effects are authored in interface units; in the world 25 of them make a metre.
constexpr float kEffectUnitsPerMetre = 25;

// Gathers what the scenery builders need from one track's definition. The lane's half width never
// goes below 1: a finish 6 wide gives 3, one 1.5 wide gives 1 instead of 0.75. The row index
// serves as the seed, so rebuilding a track in the same row passes the same seed again.
platform::sdl::TrackLook LookOf(const scenes::TrackDef& def, int index) {
  platform::sdl::TrackLook t;
  t.course = def.waypoints;
  // The lane is as wide as the finish line laid across it.
  t.laneHalfWidth = std::max(1.0f, def.finish.size.x * 0.5f);
  t.groundSize = def.groundSize;
  t.groundColor = def.groundColor;
  t.courseColor = def.courseColor;
  t.finishCenter = def.finish.center;
  t.finishSize = def.finish.size;
  t.gatePosition = def.spawn.position;
  t.gateEuler = def.spawn.rotation;
  t.seed = index;
  return t;
}

platform::sdl::HorseLook LookOf(const scenes::HorseTemplateDef& def) {
  return {def.bodySize, def.bodyColor, platform::sdl::ClothFor(def.tag)};
}

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// ---------------------------------------------------------------- GameView

GameView::GameView(platform::sdl::Video& video, const scenes::GameContent& content)
    : video_(video), content_(content), text_(video.renderer()), ui_(video.renderer(), text_) {}

// An unknown tag falls back to the first template in the container, and with no templates at all
// to a default one. That default is a function static because a reference is returned, which must
// outlive the call.
const scenes::HorseTemplateDef& GameView::TemplateFor(const std::string& tag) const {
  auto it = content_.horseTemplates.find(tag);
  if (it != content_.horseTemplates.end()) return it->second;
  static const scenes::HorseTemplateDef kPlain{};
  return content_.horseTemplates.empty() ? kPlain : content_.horseTemplates.begin()->second;
}

// Bodies are built on first use and kept by tag and detail. The returned reference stays good
// while other bodies are added, because inserting into a std::map does not move its elements.
const Mesh& GameView::BodyFor(const std::string& tag, int detail) {
  auto key = std::make_pair(tag, detail);
  auto it = bodies_.find(key);
  if (it != bodies_.end()) return it->second;
  return bodies_.emplace(key, platform::sdl::BuildHorseBody(LookOf(TemplateFor(tag)), static_cast<HorseDetail>(detail)))
      .first->second;
}

// Brings the scenery in line with the game's list of tracks. Both Advance and DrawWorld call it
// before they follow any pointer in tracks_, since the tracks there are held by raw pointer.
void GameView::SyncScenery(platform::World&) {
  GameManager* gm = GameManager::inst;
  std::vector<const GameObject*> roots;
  if (gm)
    for (MapManagment* m : gm->AllMapList) roots.push_back(m ? m->gameObject() : nullptr);
  // The usual case ends here. The comparison covers addresses and their order, with null rows kept
  // as entries, so a track added, removed or moved to another row causes a rebuild, while a track
  // merely shown or hidden does not.
  if (roots == trackRoots_) return;
  trackRoots_ = roots;
  tracks_.clear();
  // Strides are keyed by horse address. They go with the old tracks, so that a new horse at a
  // reused address does not inherit a phase.
  strides_.clear();
  if (!gm) return;
  for (size_t i = 0; i < gm->AllMapList.size(); ++i) {
    MapManagment* m = gm->AllMapList[i];
    if (!m) continue;
    // Tracks are built from the content in row order, each named after its definition.
    const scenes::TrackDef* def = nullptr;
    for (const scenes::TrackDef& d : content_.tracks)
      if (d.objectName == m->gameObject()->name) def = &d;
    // With no definition of that name, the row number decides. When several definitions share the
    // name, the loop above has kept the last of them.
    if (!def && i < content_.tracks.size()) def = &content_.tracks[i];
    if (!def) continue;
    TrackScenery t;
    t.root = m->gameObject();
    t.track = m;
    t.def = def;
    const platform::sdl::TrackLook look = LookOf(*def, static_cast<int>(i));
    t.mesh = platform::sdl::BuildTrackSolids(look);
    // The flat shapes are built around the root's position at this moment, whereas the standing
    // mesh is placed by the root's transform at each draw.
    t.ground = platform::sdl::BuildTrackGround(look, m->gameObject()->transform.position());
    t.shadow.layer = Layer::Marking;
    // One disc of radius 1 serves all horses of the track; DrawHorse stretches it to the body's
    // size. It lies slightly above zero height to stay clear of the ground.
    t.shadow.AddDisc({0, 0.02f, 0}, 1, 1, 10, Shade(def->courseColor, 0.7f));
    // The distance from the middle to a corner, so the circle tested for visibility covers the
    // whole field: half sides of 30 and 40 would give 50.
    t.radius = std::hypot(platform::sdl::kTrackStripHalfWidth, platform::sdl::kFieldHalfLength);
    tracks_.push_back(std::move(t));
  }
}

// Moves the stride phases on for horses on active tracks. It runs before Draw in a frame, since
// DrawTracks just looks the phases up.
void GameView::Advance(platform::World& world, float dt) {
  SyncScenery(world);
  ++frame_;
  for (const TrackScenery& t : tracks_) {
    if (!t.root->activeInHierarchy()) continue;
    const auto& horses = t.track->mapData.AllHoresList;
    for (size_t i = 0; i < horses.size(); ++i) {
      const HoresController* h = horses[i];
      if (!h || !h->gameObject()) continue;
      auto [it, fresh] = strides_.try_emplace(h->gameObject());
      // New horses start their stride at different points, the same way in every run.
      if (fresh) it->second.phase = static_cast<float>(i) * 1.37f;
      it->second.seenFrame = frame_;
      float forward = 0;
      if (auto* a = h->GetComponent<platform::Animator>()) forward = a->GetFloat("Forward");
      // At a "Forward" of 1 the legs make 1.6 cycles a second, about 0.17 radians in a frame of
      // 1/60 s. A negative value counts as standing still, so the phase never runs backwards, and
      // the wrap at a full turn keeps the float small enough to stay precise.
      it->second.phase =
          std::fmod(it->second.phase + dt * 2 * platform::kPi * 1.6f * std::max(0.0f, forward), 2 * platform::kPi);
    }
  }
  // Every 120 frames, strides not seen for more than 120 frames are dropped. A horse last seen in
  // frame 100 survives the sweep at 120 (20 frames) and goes at 240 (140 frames). Horses on a
  // hidden track age out the same way and start afresh when shown again.
  if (frame_ % 120 == 0) std::erase_if(strides_, [this](const auto& kv) { return frame_ - kv.second.seenFrame > 120; });
}

void GameView::DrawHorse(const GameObject& horse, float phase, const Mesh& shadow) {
  const platform::sdl::HorseLook look = LookOf(TemplateFor(horse.tag));
  const Vector3 size = look.size;
  const Vector3 pos = horse.transform.position();
  const Vector3 scale = horse.transform.lossyScale();
  // A generous radius for the visibility test: the longest side times the largest scale. A body of
  // 1 by 2 by 3 at scale 1 gets 3, though its half diagonal is under 2.
  const float reach = std::max({size.x, size.y, size.z}) * std::max({scale.x, scale.y, scale.z});
  if (!world_.Visible(pos + Vector3{0, size.y * 0.5f, 0}, reach)) return;
  float forward = 0, turn = 0;
  if (auto* a = horse.GetComponent<platform::Animator>()) {
    forward = a->GetFloat("Forward");
    turn = a->GetFloat("Turn");
  }
  const float amp = platform::mathf::Clamp01(forward);
  // A little lean into the turn, and the body rising with each stride.
  const Quaternion rot = horse.transform.rotation() * Quaternion::Euler(0, 0, -std::clamp(turn, -1.0f, 1.0f) * 6);
  // The absolute sine lifts the body twice in each stride cycle. A body 2 high at full amplitude
  // rises by up to 0.1, and a standing horse does not bob.
  const Vector3 bob{0, std::fabs(std::sin(phase)) * 0.05f * size.y * amp, 0};
  const float yaw = horse.transform.eulerAngles().y;
  // The shadow takes only the heading and stays at height zero, so it neither leans nor bobs with
  // the body. As the disc has radius 1, a body 1 wide casts a shadow 1.24 across.
  world_.Draw(shadow, {pos.x, 0, pos.z}, Quaternion::Euler(0, yaw, 0),
              {0.62f * size.x * scale.x, 1, 0.52f * size.z * scale.z});
  // Detail follows the horse's height on the screen: 2 units tall at 30 pixels per unit asks for
  // the detail of 60 pixels.
  const HorseDetail detail = platform::sdl::DetailFor(size.y * scale.y * world_.PixelsPerUnitAt(pos));
  world_.Draw(BodyFor(horse.tag, static_cast<int>(detail)), pos + bob, rot, scale);
  // Legs depend on the phase, so unlike the body they are rebuilt for each horse. The same mesh is
  // refilled for the next horse before DrawWorld flushes, so this relies on Draw taking what it
  // needs during the call.
  legs_.Clear();
  platform::sdl::AddHorseLegs(legs_, look, detail, phase, amp);
  if (!legs_.empty()) world_.Draw(legs_, pos + bob, rot, scale);
  ++stats_.horsesDrawn;
}

void GameView::DrawTracks(platform::World& world) {
  (void)world;
  for (const TrackScenery& t : tracks_) {
    if (!t.root->activeInHierarchy()) continue;
    const Vector3 origin = t.root->transform.position();
    // A track out of view takes its horses, effects and coin bags with it; nothing under it is
    // tested further.
    if (!world_.Visible(origin, t.radius)) continue;
    world_.Draw(t.mesh, origin, t.root->transform.rotation());
    for (const HoresController* h : t.track->mapData.AllHoresList) {
      if (!h || !h->gameObject() || !h->gameObject()->activeInHierarchy()) continue;
      auto it = strides_.find(h->gameObject());
      // A horse without a stride yet, as when a picture is drawn with no Advance before it, is
      // drawn at phase 0.
      DrawHorse(*h->gameObject(), it == strides_.end() ? 0 : it->second.phase, t.shadow);
    }
    // One walk under the track for what else shows: effects (the finish line's sparkles,
    // a horse's dust) and coin bags.
    sceneryWalk_.clear();
    sceneryWalk_.push_back(t.root);
    // Depth first with an explicit stack, a member so that its storage is reused between walks.
    // Inactive children are not pushed, which leaves out everything below them too.
    while (!sceneryWalk_.empty()) {
      const GameObject* obj = sceneryWalk_.back();
      sceneryWalk_.pop_back();
      for (const auto& c : obj->components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* ps = dynamic_cast<const platform::ParticleSystem*>(c.get()))
          DrawEffect(*ps);
        else if (auto* bag = dynamic_cast<const Coins_Potli_Managment*>(c.get()))
          DrawCoinBag(*bag);
      }
      for (const GameObject* child : obj->children())
        if (child->activeInHierarchy()) sceneryWalk_.push_back(child);
    }
  }
}

void GameView::DrawEffect(const platform::ParticleSystem& ps) {
  const platform::Transform& tr = ps.gameObject()->transform;
  const Vector3 at = tr.position();
  for (const platform::Particle& p : ps.particles()) {
    const float life = p.life();
    if (life <= 0) continue;
    // Positions turn and move with the effect's transform but ignore its scale. Sparkles shrink to
    // 40% as life runs out: size 50 at half life gives 2 * 0.7 = 1.4 metres.
    world_.DrawSparkle(at + tr.rotation() * (p.position * (1 / kEffectUnitsPerMetre)),
                       ps.size / kEffectUnitsPerMetre * (0.4f + 0.6f * life), ps.color);
  }
}

void GameView::DrawCoinBag(const Coins_Potli_Managment& bag) {
  const platform::Transform& tr = bag.transform();
  float size = 1;
  if (auto* box = bag.GetComponent<platform::BoxCollider>()) size = std::max({box->size.x, box->size.y, box->size.z});
  if (!world_.Visible(tr.position(), size)) return;
  Mesh& mesh = bag.IsWhiteEgaleCoinsBag ? whiteBag_ : coinBag_;
  // Both colours share one remembered size, so they are built together. The reference chosen above
  // stays valid, because the new meshes are assigned into the same members.
  if (mesh.empty() || bagSize_ != size) {
    coinBag_ = platform::sdl::BuildCoinBag(size, false);
    whiteBag_ = platform::sdl::BuildCoinBag(size, true);
    bagSize_ = size;
  }
  world_.Draw(mesh, tr.position(), tr.rotation(), tr.lossyScale());
}

void GameView::Draw(platform::World& world) {
  // The interface first in thought, so the world is drawn as dark as its veils leave it.
  video_.BeginFrame();
  auto t = std::chrono::steady_clock::now();
  ui_.Collect(world, video_.width(), video_.height());
  // Kept in a local, because DrawWorld resets stats_; the interface figures can be stored only
  // after it has run.
  const double collect = MsSince(t);
  world_.lighting.brightness = ui_.worldBrightness();
  DrawWorld(world);
  t = std::chrono::steady_clock::now();
  ui_.DrawCollected();
  stats_.interfaceMs = collect + MsSince(t);
  stats_.interfaceItems = ui_.drawnLastFrame();
  text_.EndFrame();
  // Back to full light, so that a later DrawWorld called on its own is not dimmed by this frame's
  // veils.
  world_.lighting.brightness = 1;
}

void GameView::DrawWorld(platform::World& world) {
  SyncScenery(world);
  stats_ = {};
  platform::Camera* cam = platform::Camera::MainOf(world);
  // Without a main camera only the sky is painted, and the figures stay at zero.
  if (!cam) {
    ground_.DrawSky(video_.renderer(), video_.width(), video_.height(), world_.lighting);
    return;
  }
  {
    platform::sdl::View v;
    v.position = cam->transform().position();
    v.rotation = cam->transform().rotation();
    v.fieldOfView = cam->fieldOfView;
    // Keeps the near plane in front of the eye: a camera set to 0.01 is drawn with 0.05.
    v.nearClip = std::max(0.05f, cam->nearClipPlane);
    v.farClip = cam->farClipPlane;
    v.width = video_.width();
    v.height = video_.height();
    ground_.Clear();
    ground_.targetFormat = video_.pixelFormat();
    for (const TrackScenery& t : tracks_)
      if (t.root->activeInHierarchy())
        for (const auto& shape : t.ground) ground_.Add(shape);
    auto t = std::chrono::steady_clock::now();
    // The ground is painted before the solids are flushed, so that everything standing lands on
    // top of it.
    ground_.Draw(video_.renderer(), v, world_.lighting);
    stats_.groundMs = MsSince(t);
    t = std::chrono::steady_clock::now();
    world_.Begin(v);
    DrawTracks(world);
    stats_.worldTriangles = world_.queuedTriangles();
    world_.Flush(video_.renderer());
    stats_.solidsMs = MsSince(t);
  }
}

// The interface alone, collected and drawn in one go. Unlike Draw it begins no frame, and it
// leaves the world's figures as they were.
void GameView::DrawInterface(platform::World& world) {
  ui_.Draw(world, video_.width(), video_.height());
  stats_.interfaceItems = ui_.drawnLastFrame();
  text_.EndFrame();
}

// ---------------------------------------------------------------- the window

std::unique_ptr<GameWindow> GameWindow::Open(const Options& options, std::string& error, platform::PrefStore* save) {
  // Built with new because the constructor is private, out of reach of make_unique. Each early
  // return destroys the half-built window, so the destructor has to cope with members that are not
  // set.
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->video_ = platform::sdl::Video::OpenWindow(platform::sdl::WindowOptions{}, error);
  if (!w->video_) {
    error = "cannot open a window (" + error +
            ").\nWithout a display, run the game with `paddock --headless --seconds N`, or give it a virtual display: "
            "`xvfb-run -a paddock`.";
    return nullptr;
  }
  SessionConfig config = SessionConfigFrom(options);
  // The size the window really got, which the session needs before its world is created.
  config.screenWidth = w->video_->width();
  config.screenHeight = w->video_->height();
  if (save) config.sharedPrefs = save;
  w->session_ = std::make_unique<Session>(config);
  platform::World& world = w->session_->world();
  // Missing sound is not an error: the reason is logged and the game plays on silently.
  std::string soundError;
  if (auto mixer = platform::sdl::SdlAudioBackend::Open(soundError))
    world.Service<platform::AudioService>().SetBackend(std::move(mixer));
  else
    platform::Debug::Log("Sound is off: " + soundError);
  w->previousDevice_ = platform::SetDeviceBackend(&w->device_);
  // A separate flag, since a null previousDevice_ may be a genuine earlier backend setting to
  // restore.
  w->deviceInstalled_ = true;
  // The view keeps references to the video and to the session's content. It is declared after both
  // in the class, so it is destroyed before them.
  w->view_ = std::make_unique<GameView>(*w->video_, w->session_->content());
  if (!w->view_->ok()) {
    error = w->view_->error();
    return nullptr;
  }
  return w;
}

// The device backend points at a member of this window, so the earlier one must be put back before
// the members go. Quit may already have been called by Frame or RunWindow, so it has to bear being
// repeated.
GameWindow::~GameWindow() {
  if (session_) session_->Quit();
  if (deviceInstalled_) platform::SetDeviceBackend(previousDevice_);
}

bool GameWindow::Frame(float dt) {
  using Clock = std::chrono::steady_clock;
  platform::World& world = session_->world();
  // Input comes before the step, so a press takes effect in the same frame.
  const platform::sdl::InputResult in = input_.Poll(world, *video_);
  if (in.quit) {
    // Closing the window is quitting the game: the quit notice writes the snapshot and the
    // quit time stamp.
    session_->Quit();
    return false;
  }
  if (in.resized) world.SetScreenSize(video_->width(), video_->height());
  if (in.escape && UiManager::inst) UiManager::inst->Escape_press();
  // Cleared before any further return, so drew stays false for a frame that ends early.
  times = {};
  // Minimised, the game waits as a phone's game waits in the background.
  if (input_.minimised()) return true;
  const auto start = Clock::now();
  session_->Step(dt);
  // The game can quit from inside its own step; nothing is drawn after that.
  if (world.quitting()) return false;
  const auto stepped = Clock::now();
  video_->KeepAwake(world.application().keepAwake);
  view_->Advance(world, dt);
  view_->Draw(world);
  const auto drawn = Clock::now();
  video_->Present();
  times.stepMs = std::chrono::duration<double, std::milli>(stepped - start).count();
  times.drawMs = std::chrono::duration<double, std::milli>(drawn - stepped).count();
  times.presentMs = MsSince(drawn);
  times.drew = true;
  return true;
}

int RunWindow(const Options& options) {
  const auto opening = std::chrono::steady_clock::now();
  double firstFrameMs = -1;  // from opening the window to the first frame on the screen
  std::string error;
  std::unique_ptr<GameWindow> window = GameWindow::Open(options, error);
  if (!window) {
    std::fprintf(stderr, "paddock: %s\n", error.c_str());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  auto deadline = start;     // when the next frame is due, on a steady cadence
  std::vector<double> work;  // milliseconds of each frame's work, without the wait
  std::vector<double> steps, draws;
  int late = 0;  // frames whose work took longer than a frame
  double stepTotal = 0, drawTotal = 0, presentTotal = 0, groundTotal = 0, solidsTotal = 0, interfaceTotal = 0;
  for (;;) {
    const auto now = Clock::now();
    // A long stall is cut to 0.1 s of game time, so a 3 s hang does not make the game leap ahead.
    const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
    last = now;
    if (!window->Frame(dt)) break;
    // While minimised, events are still polled about 20 times a second. The clock above keeps
    // moving, so the time away is not handed to the game on return.
    if (!window->times.drew) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (firstFrameMs < 0) firstFrameMs = MsSince(opening);
    const GameWindow::FrameTimes& t = window->times;
    work.push_back(t.stepMs + t.drawMs + t.presentMs);
    steps.push_back(t.stepMs);
    draws.push_back(t.drawMs);
    stepTotal += t.stepMs;
    drawTotal += t.drawMs;
    presentTotal += t.presentMs;
    groundTotal += window->view().stats().groundMs;
    solidsTotal += window->view().stats().solidsMs;
    interfaceTotal += window->view().stats().interfaceMs;
    if (options.secondsGiven && std::chrono::duration<double>(Clock::now() - start).count() >= options.seconds) break;
    // Pace the frames to the game's target rate when the display does not: without vsync,
    // or when presenting returned far too early for vsync to be working.
    const int fps = window->session().world().application().targetFrameRate;
    if (fps > 0) {
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      // Due times follow one another by the period, so the time spent outside a frame's
      // work (events, the wait itself) does not stretch the cadence; a late frame restarts it.
      deadline += period;
      const auto after = Clock::now();
      // More than a period behind, the cadence restarts from now instead of rushing frames to
      // catch up. With a 20 ms period and a frame due at 100, finishing at 130 moves the due time
      // to 130; finishing at 115 keeps 100, and the next frame starts at once.
      if (deadline < after - period) deadline = after;
      // With vsync on, this waits only if the frame took under half a period: at 20 ms, a 4 ms
      // frame sleeps and a 15 ms one does not.
      if (!window->video().vsync() || after - now < period / 2) std::this_thread::sleep_until(deadline);
    }
  }
  const std::string renderer = window->video().rendererName();
  window->session().Quit();
  // Read after Quit, so that a failure of the final save is included, and copied out because the
  // window and its session are destroyed next.
  const std::string saveProblem = window->session().saveProblem();
  window.reset();
  if (!work.empty()) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Takes a copy, so sorting leaves the caller's list in frame order. With 200 frames it picks
    // index 198, the second largest.
    auto p99 = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    double sum = 0;
    for (double w : work) {
      sum += w;
      // Measured against a 60 Hz frame whatever the game's target rate is.
      late += w > 1000.0 / 60;
    }
    const double n = static_cast<double>(work.size());
    std::fprintf(stderr,
                 "window: %zu frames in %.1f s (%.1f fps), %s renderer; frame work %.2f ms mean (game %.2f, drawing "
                 "%.2f [ground %.2f, solids %.2f, interface %.2f], presenting %.2f); 99th percentile: work %.2f, game "
                 "%.2f, drawing %.2f ms; %d frames over 16.7 ms; first frame %.0f ms after opening\n",
                 work.size(), seconds, n / seconds, renderer.c_str(), sum / n, stepTotal / n, drawTotal / n,
                 groundTotal / n, solidsTotal / n, interfaceTotal / n, presentTotal / n, p99(work), p99(steps),
                 p99(draws), late, firstFrameMs);
  }
  // A save problem turns an otherwise normal run into exit code 1, so a calling script notices it.
  if (!saveProblem.empty()) {
    std::fprintf(stderr, "paddock: %s\n", saveProblem.c_str());
    return 1;
  }
  return 0;
}

}  // namespace paddock::app
