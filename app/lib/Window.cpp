// Sections: scenery of a track; horse bodies; GameView; the window loop.
#include "app/lib/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/lib/Session.h"
#include "core/GameManager.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Effects.h"
#include "platform/Log.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Mixer.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock::app {

using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;
using platform::sdl::Layer;
using platform::sdl::Mesh;
using platform::sdl::Mix;
using platform::sdl::Shade;

namespace {

// ---------------------------------------------------------------- scenery of a track

constexpr float kTrackSpacingHalf = 30;  // tracks stand 60 apart: each owns a strip of field
constexpr float kFieldHalfLength = 110;
constexpr float kRailOffset = 0.5f;      // beyond the lane's edge
constexpr float kMaxPiece = 2.5f;        // longest ribbon piece: keeps triangles small on screen
// Particle effects are authored in interface units; in the world 25 of them make a metre.
constexpr float kEffectUnitsPerMetre = 25;

constexpr Color kRailWhite{0.96f, 0.96f, 0.94f};
constexpr Color kPostGrey{0.82f, 0.82f, 0.8f};
constexpr Color kFinishRed{0.86f, 0.16f, 0.16f};
constexpr Color kGateGreen{0.13f, 0.52f, 0.3f};
constexpr Color kTrunk{0.45f, 0.3f, 0.18f};
constexpr Color kPine{0.16f, 0.42f, 0.22f};

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// The point beside waypoint i at `side` metres to the left of the running direction, with
// the corner mitred so that both neighbouring pieces meet.
Vector3 Beside(const std::vector<Vector3>& pts, size_t i, float side) {
  const size_t n = pts.size();
  const Vector3 prev = Flat(pts[(i + n - 1) % n]), cur = Flat(pts[i]), next = Flat(pts[(i + 1) % n]);
  const Vector3 d0 = (cur - prev).normalized(), d1 = (next - cur).normalized();
  const Vector3 n0{-d0.z, 0, d0.x}, n1{-d1.z, 0, d1.x};
  Vector3 m = (n0 + n1).normalized();
  if (m == Vector3::zero()) m = n1;
  const float c = std::max(0.35f, Vector3::Dot(m, n1));
  return cur + m * (side / c);
}

// A white fence along the course: posts, and two rails between them.
void AddFence(Mesh& mesh, const std::vector<Vector3>& pts, float side) {
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vector3 a = Beside(pts, i, side), b = Beside(pts, (i + 1) % pts.size(), side);
    const int pieces = std::max(1, static_cast<int>(std::ceil(Vector3::Distance(a, b) / kMaxPiece)));
    const Vector3 out = Vector3{-(b - a).z, 0, (b - a).x}.normalized() * (side > 0 ? 1.0f : -1.0f);
    for (int k = 0; k < pieces; ++k) {
      Vector3 p = Vector3::Lerp(a, b, static_cast<float>(k) / pieces);
      Vector3 q = Vector3::Lerp(a, b, static_cast<float>(k + 1) / pieces);
      mesh.AddBox(p + Vector3{0, 0.55f, 0}, {0.14f, 1.1f, 0.14f}, Quaternion::identity(), kPostGrey);
      for (float y : {0.45f, 0.9f})
        mesh.AddQuad(p + Vector3{0, y, 0}, q + Vector3{0, y, 0}, q + Vector3{0, y + 0.14f, 0}, p + Vector3{0, y + 0.14f, 0},
                     kRailWhite, out, true);
    }
  }
}

void AddFinish(Mesh& mesh, const scenes::FinishDef& f) {
  const float half = f.size.x * 0.5f + 0.3f;
  for (float s : {-1.0f, 1.0f})
    mesh.AddBox({f.center.x + s * half, 1.7f, f.center.z}, {0.3f, 3.4f, 0.3f}, Quaternion::identity(), kRailWhite);
  mesh.AddBox({f.center.x, 3.35f, f.center.z}, {half * 2 + 0.3f, 0.75f, 0.16f}, Quaternion::identity(), kFinishRed,
              true);
  mesh.AddBox({f.center.x, 2.88f, f.center.z}, {half * 2 + 0.3f, 0.18f, 0.18f}, Quaternion::identity(), kRailWhite,
              true);
}

void AddGate(Mesh& mesh, const scenes::PoseDef& spawn) {
  const Quaternion r = Quaternion::Euler(spawn.rotation);
  const Vector3 p = spawn.position;
  for (float s : {-1.0f, 1.0f})
    mesh.AddBox(p + r * Vector3{s * 1.25f, 1.15f, 0}, {0.25f, 2.3f, 0.25f}, r, kRailWhite);
  mesh.AddBox(p + r * Vector3{0, 2.4f, 0}, {2.9f, 0.35f, 0.5f}, r, kGateGreen, true);
}

void AddTree(Mesh& mesh, Vector3 base, float height, Color crown) {
  mesh.AddBox(base + Vector3{0, height * 0.15f, 0}, {0.35f, height * 0.3f, 0.35f}, Quaternion::identity(), kTrunk);
  const int sides = 6;
  const float r = height * 0.32f;
  const Vector3 apex = base + Vector3{0, height, 0};
  for (int i = 0; i < sides; ++i) {
    float a0 = 2 * platform::kPi * i / sides, a1 = 2 * platform::kPi * (i + 1) / sides;
    Vector3 p0 = base + Vector3{std::cos(a0) * r, height * 0.25f, std::sin(a0) * r};
    Vector3 p1 = base + Vector3{std::cos(a1) * r, height * 0.25f, std::sin(a1) * r};
    Vector3 mid = (p0 + p1) * 0.5f;
    Vector3 out = Flat(mid - base).normalized() + Vector3{0, 0.6f, 0};
    mesh.AddTriangle(p0, p1, apex, (i % 2) ? crown : Shade(crown, 1.1f), out);
  }
}

// The course's edges as loops in world x/z, `side` metres left of the running direction.
std::vector<Vector2> Loop(const std::vector<Vector3>& pts, float side, Vector3 origin) {
  std::vector<Vector2> loop;
  for (size_t i = 0; i < pts.size(); ++i) {
    Vector3 p = Beside(pts, i, side) + origin;
    loop.push_back({p.x, p.z});
  }
  return loop;
}

// What lies flat on the ground, in paint order: the field strip this track owns, the turf
// with its rim and mown stripes, the lane, its white lines, the finish strip.
std::vector<platform::sdl::GroundShape> BuildTrackGround(const scenes::TrackDef& def, Vector3 origin) {
  using platform::sdl::GroundShape;
  std::vector<GroundShape> out;
  const Vector2 o{origin.x, origin.z};
  const Color ground = def.groundColor;
  const Color field = Mix(Shade(ground, 0.82f), Color{0.3f, 0.5f, 0.25f}, 0.15f);
  GroundShape f = GroundShape::Rect(o + Vector2{-kTrackSpacingHalf, -kFieldHalfLength},
                                    o + Vector2{kTrackSpacingHalf, kFieldHalfLength}, field);
  f.pattern = GroundShape::Pattern::Checker;
  f.alternate = Shade(field, 0.96f);
  f.period = 10;
  out.push_back(f);
  const Vector2 g = def.groundSize * 0.5f;
  out.push_back(GroundShape::Rect(o - g - Vector2{0.6f, 0.6f}, o + g + Vector2{0.6f, 0.6f}, Shade(ground, 0.7f)));
  GroundShape turf = GroundShape::Rect(o - g, o + g, ground);
  turf.pattern = GroundShape::Pattern::StripesZ;
  turf.alternate = Shade(ground, 0.92f);
  turf.period = 4;
  out.push_back(turf);
  // The lane is as wide as the finish line laid across it.
  const float half = std::max(1.0f, def.finish.size.x * 0.5f);
  GroundShape lane;
  lane.loops = {Loop(def.waypoints, -half, origin), Loop(def.waypoints, half, origin)};
  lane.color = lane.alternate = def.courseColor;
  out.push_back(lane);
  GroundShape lines;
  lines.loops = {Loop(def.waypoints, half - 0.12f, origin), Loop(def.waypoints, half - 0.28f, origin),
                 Loop(def.waypoints, -half + 0.28f, origin), Loop(def.waypoints, -half + 0.12f, origin)};
  lines.color = lines.alternate = {0.97f, 0.95f, 0.9f};
  out.push_back(lines);
  const scenes::FinishDef& fin = def.finish;
  const Vector2 fc{origin.x + fin.center.x, origin.z + fin.center.z};
  GroundShape strip = GroundShape::Rect(fc - Vector2{fin.size.x, fin.size.z} * 0.5f,
                                        fc + Vector2{fin.size.x, fin.size.z} * 0.5f, {0.97f, 0.97f, 0.97f});
  strip.pattern = GroundShape::Pattern::Checker;
  strip.alternate = {0.1f, 0.1f, 0.1f};
  strip.period = 0.5f;
  out.push_back(strip);
  return out;
}

// Everything of a track that stands up: fences, the finish arch, the gate, trees.
Mesh BuildTrackMesh(const scenes::TrackDef& def, int trackIndex) {
  Mesh m;
  const Color ground = def.groundColor;
  const Vector2 g = def.groundSize * 0.5f;
  const float half = std::max(1.0f, def.finish.size.x * 0.5f);
  m.layer = Layer::Solid;
  AddFence(m, def.waypoints, half + kRailOffset);
  AddFence(m, def.waypoints, -half - kRailOffset);
  AddFinish(m, def.finish);
  AddGate(m, def.spawn);

  // Trees on the field around the turf, placed the same way in every run.
  uint32_t seed = 2654435761u * static_cast<uint32_t>(trackIndex + 1);
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const Color crown = Mix(kPine, ground, 0.2f);
  for (int placed = 0, tries = 0; placed < 18 && tries < 200; ++tries) {
    Vector3 p{(next() * 2 - 1) * (kTrackSpacingHalf - 2), 0, (next() * 2 - 1) * (kFieldHalfLength * 0.55f)};
    if (std::fabs(p.x) < g.x + 2.5f && std::fabs(p.z) < g.y + 2.5f) continue;
    AddTree(m, p, 3 + next() * 3, crown);
    ++placed;
  }
  return m;
}

// ---------------------------------------------------------------- horse bodies

struct HorseShape {
  float w, h, l;
  float legLength() const { return h * 0.5f; }
};

HorseShape ShapeOf(const scenes::HorseTemplateDef& t) { return {t.bodySize.x, t.bodySize.y, t.bodySize.z}; }

Color ManeOf(Color body) {
  const float luminance = 0.3f * body.r + 0.59f * body.g + 0.11f * body.b;
  return luminance < 0.2f ? Mix(body, Color{1, 1, 1}, 0.22f) : Shade(body, 0.45f);
}

// A saddle cloth in a colour of its own per tag, so the kinds stand apart at a glance.
Color ClothOf(const std::string& tag) {
  static constexpr Color kCloths[] = {{0.85f, 0.2f, 0.2f}, {0.2f, 0.45f, 0.9f}, {0.95f, 0.8f, 0.15f},
                                      {0.6f, 0.3f, 0.85f}, {0.2f, 0.75f, 0.5f}};
  uint32_t h = 2166136261u;
  for (char c : tag) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return kCloths[h % std::size(kCloths)];
}

// How much of a horse is worth drawing at the size it shows on screen: far horses drop the
// small parts, which would cost triangles and show as a pixel or two.
enum class Detail { Full, Reduced, Far };

Detail DetailFor(float pixelsTall) {
  if (pixelsTall >= 45) return Detail::Full;
  if (pixelsTall >= 16) return Detail::Reduced;
  return Detail::Far;
}

Mesh BuildBody(const scenes::HorseTemplateDef& t, Detail detail) {
  Mesh m;
  const HorseShape s = ShapeOf(t);
  const Color coat = t.bodyColor, mane = ManeOf(coat);
  const float leg = s.legLength();
  m.AddBox({0, leg + 0.17f * s.h, 0}, {s.w, 0.34f * s.h, 0.78f * s.l}, Quaternion::identity(), coat, true);
  const Quaternion neckTilt = Quaternion::Euler(35, 0, 0);
  if (detail == Detail::Far) {
    // Neck and head as one block, and the legs standing together.
    m.AddBox({0, 0.97f * s.h, 0.42f * s.l}, {0.34f * s.w, 0.5f * s.h, 0.3f * s.l}, neckTilt, coat);
    m.AddBox({0, leg * 0.5f, 0}, {0.7f * s.w, leg, 0.62f * s.l}, Quaternion::identity(), Shade(coat, 0.85f));
    return m;
  }
  m.AddBox({0, 0.92f * s.h, 0.36f * s.l}, {0.34f * s.w, 0.42f * s.h, 0.22f * s.l}, neckTilt, coat, true);
  if (detail == Detail::Reduced) {
    m.AddBox({0, 1.07f * s.h, 0.5f * s.l}, {0.34f * s.w, 0.22f * s.h, 0.36f * s.l}, Quaternion::Euler(20, 0, 0), coat);
    m.AddBox({0, leg + 0.345f * s.h, -0.02f * s.l}, {s.w * 1.04f, 0.04f * s.h, 0.3f * s.l}, Quaternion::identity(),
             ClothOf(t.tag), true);
    return m;
  }
  m.AddBox({0, 0.98f * s.h, 0.3f * s.l}, {0.14f * s.w, 0.44f * s.h, 0.1f * s.l}, neckTilt, mane);
  m.AddBox({0, 1.07f * s.h, 0.5f * s.l}, {0.34f * s.w, 0.22f * s.h, 0.36f * s.l}, Quaternion::Euler(20, 0, 0), coat,
           true);
  for (float x : {-0.09f, 0.09f})
    m.AddBox({x * s.w * 2, 1.2f * s.h, 0.42f * s.l}, {0.06f, 0.12f * s.h, 0.06f}, Quaternion::identity(), coat);
  m.AddHangingBox({0, 0.78f * s.h, -0.39f * s.l}, {0.14f * s.w, 0.5f * s.h, 0.12f * s.w}, Quaternion::Euler(30, 0, 0),
                  mane);
  m.AddBox({0, leg + 0.345f * s.h, -0.02f * s.l}, {s.w * 1.04f, 0.04f * s.h, 0.3f * s.l}, Quaternion::identity(),
           ClothOf(t.tag), true);
  return m;
}

}  // namespace

// ---------------------------------------------------------------- GameView

GameView::GameView(platform::sdl::Video& video, const scenes::GameContent& content)
    : video_(video), content_(content), text_(video.renderer()), ui_(video.renderer(), text_) {}

const scenes::HorseTemplateDef& GameView::TemplateFor(const std::string& tag) const {
  auto it = content_.horseTemplates.find(tag);
  if (it != content_.horseTemplates.end()) return it->second;
  static const scenes::HorseTemplateDef kPlain{};
  return content_.horseTemplates.empty() ? kPlain : content_.horseTemplates.begin()->second;
}

const Mesh& GameView::BodyFor(const std::string& tag, int detail) {
  auto key = std::make_pair(tag, detail);
  auto it = bodies_.find(key);
  if (it != bodies_.end()) return it->second;
  return bodies_.emplace(key, BuildBody(TemplateFor(tag), static_cast<Detail>(detail))).first->second;
}

void GameView::SyncScenery(platform::World&) {
  GameManager* gm = GameManager::inst;
  std::vector<const GameObject*> roots;
  if (gm)
    for (MapManagment* m : gm->AllMapList) roots.push_back(m ? m->gameObject() : nullptr);
  if (roots == trackRoots_) return;
  trackRoots_ = roots;
  tracks_.clear();
  strides_.clear();
  if (!gm) return;
  for (size_t i = 0; i < gm->AllMapList.size(); ++i) {
    MapManagment* m = gm->AllMapList[i];
    if (!m) continue;
    // Tracks are built from the content in row order, each named after its definition.
    const scenes::TrackDef* def = nullptr;
    for (const scenes::TrackDef& d : content_.tracks)
      if (d.objectName == m->gameObject()->name) def = &d;
    if (!def && i < content_.tracks.size()) def = &content_.tracks[i];
    if (!def) continue;
    TrackScenery t;
    t.root = m->gameObject();
    t.track = m;
    t.def = def;
    t.mesh = BuildTrackMesh(*def, static_cast<int>(i));
    t.ground = BuildTrackGround(*def, m->gameObject()->transform.position());
    t.shadow.layer = Layer::Marking;
    t.shadow.AddDisc({0, 0.02f, 0}, 1, 1, 10, Shade(def->courseColor, 0.7f));
    t.radius = std::hypot(kTrackSpacingHalf, kFieldHalfLength);
    tracks_.push_back(std::move(t));
  }
}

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
      it->second.phase = std::fmod(it->second.phase + dt * 2 * platform::kPi * 1.6f * std::max(0.0f, forward),
                                   2 * platform::kPi);
    }
  }
  if (frame_ % 120 == 0)
    std::erase_if(strides_, [this](const auto& kv) { return frame_ - kv.second.seenFrame > 120; });
}

void GameView::DrawHorse(const GameObject& horse, float phase, const Mesh& shadow) {
  const scenes::HorseTemplateDef& t = TemplateFor(horse.tag);
  const HorseShape s = ShapeOf(t);
  const Vector3 pos = horse.transform.position();
  const Vector3 scale = horse.transform.lossyScale();
  const float size = std::max({s.w, s.h, s.l}) * std::max({scale.x, scale.y, scale.z});
  if (!world_.Visible(pos + Vector3{0, s.h * 0.5f, 0}, size)) return;
  float forward = 0, turn = 0;
  if (auto* a = horse.GetComponent<platform::Animator>()) {
    forward = a->GetFloat("Forward");
    turn = a->GetFloat("Turn");
  }
  const float amp = platform::mathf::Clamp01(forward);
  // A little lean into the turn, and the body rising with each stride.
  const Quaternion rot = horse.transform.rotation() * Quaternion::Euler(0, 0, -std::clamp(turn, -1.0f, 1.0f) * 6);
  const Vector3 bob{0, std::fabs(std::sin(phase)) * 0.05f * s.h * amp, 0};
  const float yaw = horse.transform.eulerAngles().y;
  world_.Draw(shadow, {pos.x, 0, pos.z}, Quaternion::Euler(0, yaw, 0),
              {0.62f * s.w * scale.x, 1, 0.52f * s.l * scale.z});
  const Detail detail = DetailFor(s.h * scale.y * world_.PixelsPerUnitAt(pos));
  world_.Draw(BodyFor(horse.tag, static_cast<int>(detail)), pos + bob, rot, scale);
  if (detail == Detail::Far) {
    ++stats_.horsesDrawn;
    return;
  }
  legs_.Clear();
  const float swing = 38 * amp;
  const Color legColor = Shade(t.bodyColor, 0.85f);
  const float leg = s.legLength();
  const struct {
    float x, z, offset;
  } kLegs[] = {{-1, 1, 0}, {1, -1, 0}, {1, 1, platform::kPi}, {-1, -1, platform::kPi}};
  // Trotting pairs: near enough, each leg; a little farther, each diagonal pair as one.
  for (int i = 0; i < (detail == Detail::Full ? 4 : 2); ++i) {
    const auto& l = kLegs[detail == Detail::Full ? i : i * 2];
    const float a = swing * std::sin(phase + l.offset);
    if (detail == Detail::Full)
      legs_.AddHangingBox({l.x * 0.3f * s.w, leg + 0.05f, l.z * 0.3f * s.l}, {0.16f * s.w + 0.04f, leg + 0.05f, 0.15f},
                          Quaternion::Euler(a, 0, 0), legColor);
    else
      for (float z : {0.3f, -0.3f})
        legs_.AddHangingBox({0, leg + 0.05f, z * s.l}, {0.75f * s.w, leg + 0.05f, 0.15f},
                            Quaternion::Euler(z > 0 ? a : -a, 0, 0), legColor);
  }
  world_.Draw(legs_, pos + bob, rot, scale);
  ++stats_.horsesDrawn;
}

void GameView::DrawTracks(platform::World& world) {
  (void)world;
  for (const TrackScenery& t : tracks_) {
    if (!t.root->activeInHierarchy()) continue;
    const Vector3 origin = t.root->transform.position();
    if (!world_.Visible(origin, t.radius)) continue;
    world_.Draw(t.mesh, origin, t.root->transform.rotation());
    for (const HoresController* h : t.track->mapData.AllHoresList) {
      if (!h || !h->gameObject() || !h->gameObject()->activeInHierarchy()) continue;
      auto it = strides_.find(h->gameObject());
      DrawHorse(*h->gameObject(), it == strides_.end() ? 0 : it->second.phase, t.shadow);
    }
    // Effects under the track (the finish line's sparkles).
    for (const platform::ParticleSystem* ps : t.root->GetComponentsInChildren<platform::ParticleSystem>()) {
      const platform::Transform& tr = ps->gameObject()->transform;
      const Vector3 at = tr.position();
      for (const platform::Particle& p : ps->particles()) {
        const float life = p.life();
        if (life <= 0) continue;
        world_.DrawSparkle(at + tr.rotation() * (p.position * (1 / kEffectUnitsPerMetre)),
                           ps->size / kEffectUnitsPerMetre * (0.4f + 0.6f * life), ps->color);
      }
    }
  }
}

namespace {
double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

void GameView::Draw(platform::World& world) {
  // The interface first in thought, so the world is drawn as dark as its veils leave it.
  auto t = std::chrono::steady_clock::now();
  ui_.Collect(world, video_.width(), video_.height());
  const double collect = MsSince(t);
  world_.lighting.brightness = ui_.worldBrightness();
  DrawWorld(world);
  t = std::chrono::steady_clock::now();
  ui_.DrawCollected();
  stats_.interfaceMs = collect + MsSince(t);
  stats_.interfaceItems = ui_.drawnLastFrame();
  text_.EndFrame();
  world_.lighting.brightness = 1;
}

void GameView::DrawWorld(platform::World& world) {
  SyncScenery(world);
  stats_ = {};
  platform::Camera* cam = platform::Camera::MainOf(world);
  if (!cam) {
    ground_.DrawSky(video_.renderer(), video_.width(), video_.height(), world_.lighting);
    return;
  }
  {
    platform::sdl::View v;
    v.position = cam->transform().position();
    v.rotation = cam->transform().rotation();
    v.fieldOfView = cam->fieldOfView;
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

void GameView::DrawInterface(platform::World& world) {
  ui_.Draw(world, video_.width(), video_.height());
  stats_.interfaceItems = ui_.drawnLastFrame();
  text_.EndFrame();
}

// ---------------------------------------------------------------- the window loop

int RunWindow(const Options& options) {
  std::string error;
  platform::sdl::WindowOptions wo;
  auto video = platform::sdl::Video::OpenWindow(wo, error);
  if (!video) {
    std::fprintf(stderr,
                 "paddock: cannot open a window (%s).\n"
                 "Without a display, run the game with `paddock --headless --seconds N`, or give it a virtual "
                 "display: `xvfb-run -a paddock`.\n",
                 error.c_str());
    return 1;
  }
  SessionConfig config = SessionConfigFrom(options);
  config.screenWidth = video->width();
  config.screenHeight = video->height();
  Session session(config);
  platform::World& world = session.world();

  if (auto mixer = platform::sdl::SdlAudioBackend::Open(error))
    world.Service<platform::AudioService>().SetBackend(std::move(mixer));
  else
    platform::Debug::Log("Sound is off: " + error);
  platform::SystemDeviceBackend device;
  platform::DeviceBackend* previousDevice = platform::SetDeviceBackend(&device);

  GameView view(*video, session.content());
  if (!view.ok()) {
    std::fprintf(stderr, "paddock: %s\n", view.error().c_str());
    platform::SetDeviceBackend(previousDevice);
    return 1;
  }
  platform::sdl::Input input;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  auto deadline = start;  // when the next frame is due, on a steady cadence
  std::vector<double> work;  // milliseconds of each frame's work, without the wait
  double stepTotal = 0, drawTotal = 0, presentTotal = 0, groundTotal = 0, solidsTotal = 0, interfaceTotal = 0;
  bool running = true;
  while (running) {
    platform::sdl::InputResult in = input.Poll(world, *video);
    if (in.quit) break;
    if (in.resized) world.SetScreenSize(video->width(), video->height());
    if (in.escape && UiManager::inst && UiManager::inst->Setting_pnl) UiManager::inst->Setting_pnl->SetActive(true);
    auto now = Clock::now();
    const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
    last = now;
    if (input.minimised()) {
      // Paused, as a phone pauses a game in the background: no frames until it is back.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      last = Clock::now();
      continue;
    }
    session.Step(dt);
    const auto stepped = Clock::now();
    if (world.quitting()) break;
    video->KeepAwake(platform::Application::keepAwake());
    view.Advance(world, dt);
    view.Draw(world);
    const auto drawn = Clock::now();
    video->Present();
    const auto presented = Clock::now();
    work.push_back(std::chrono::duration<double, std::milli>(presented - now).count());
    stepTotal += std::chrono::duration<double, std::milli>(stepped - now).count();
    drawTotal += std::chrono::duration<double, std::milli>(drawn - stepped).count();
    presentTotal += std::chrono::duration<double, std::milli>(presented - drawn).count();
    groundTotal += view.stats().groundMs;
    solidsTotal += view.stats().solidsMs;
    interfaceTotal += view.stats().interfaceMs;
    if (options.secondsGiven && std::chrono::duration<double>(Clock::now() - start).count() >= options.seconds)
      running = false;
    // Pace the frames to the game's target rate when the display does not: without vsync,
    // or when presenting returned far too early for vsync to be working.
    const int fps = platform::Application::targetFrameRate();
    if (fps > 0) {
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      // Due times follow one another by the period, so the time spent outside a frame's
      // work (events, the wait itself) does not stretch the cadence; a late frame restarts it.
      deadline += period;
      const auto after = Clock::now();
      if (deadline < after - period) deadline = after;
      if (!video->vsync() || after - now < period / 2) std::this_thread::sleep_until(deadline);
    }
  }
  session.Quit();
  platform::SetDeviceBackend(previousDevice);
  if (!work.empty()) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> sorted = work;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double w : work) sum += w;
    const double n = static_cast<double>(work.size());
    std::fprintf(stderr,
                 "window: %zu frames in %.1f s (%.1f fps), %s renderer; frame work %.2f ms mean (game %.2f, drawing "
                 "%.2f [ground %.2f, solids %.2f, interface %.2f], presenting %.2f), %.2f ms at the 99th percentile\n",
                 work.size(), seconds, n / seconds, video->rendererName().c_str(), sum / n, stepTotal / n,
                 drawTotal / n, groundTotal / n, solidsTotal / n, interfaceTotal / n, presentTotal / n,
                 sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)]);
  }
  return 0;
}

}  // namespace paddock::app
