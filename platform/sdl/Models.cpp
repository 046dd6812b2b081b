/*
 * Turns plain descriptions into models: a track as flat ground shapes plus a mesh of standing
 * parts, a horse, and a coin bag. Both track builders walk the closed course through Beside, so
 * fences, lane edges and white lines bend at the same mitred corners. BuildTrackGround adds the
 * track's origin and answers in world x/z, while BuildTrackSolids stays in track-local
 * coordinates. A horse takes two calls that need the same HorseDetail: BuildHorseBody, then
 * AddHorseLegs for one moment of the stride. Nothing is kept between calls, so equal inputs give
 * equal models.
 */
#include "platform/sdl/Models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace platform::sdl {

// ---------------------------------------------------------------- tracks

namespace {

constexpr float kRailOffset = 0.5f;  // beyond the lane's edge
constexpr float kMaxPiece = 2.5f;    // longest fence piece: keeps triangles small on screen

constexpr Color kRailWhite{0.96f, 0.96f, 0.94f};
constexpr Color kPostGrey{0.82f, 0.82f, 0.8f};
constexpr Color kFinishRed{0.86f, 0.16f, 0.16f};
constexpr Color kGateGreen{0.13f, 0.52f, 0.3f};
constexpr Color kTrunk{0.45f, 0.3f, 0.18f};
constexpr Color kPine{0.16f, 0.42f, 0.22f};

// Drops the height, so that directions and mitres are worked out on the ground plane even when
// waypoints differ in y.
Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// The point beside waypoint i at `side` metres to the left of the running direction, with
// the corner mitred so that both neighbouring pieces meet.
Vector3 Beside(const std::vector<Vector3>& pts, size_t i, float side) {
  const size_t n = pts.size();
  // Adding n before taking 1 away keeps the unsigned index from wrapping at i = 0. The first
  // waypoint's predecessor is the last one, which closes the loop.
  const Vector3 prev = Flat(pts[(i + n - 1) % n]), cur = Flat(pts[i]), next = Flat(pts[(i + 1) % n]);
  const Vector3 d0 = (cur - prev).normalized(), d1 = (next - cur).normalized();
  const Vector3 n0{-d0.z, 0, d0.x}, n1{-d1.z, 0, d1.x};
  Vector3 m = (n0 + n1).normalized();
  // Where the course doubles straight back the two normals cancel and leave no mitre direction, so
  // the next piece's own normal stands in.
  if (m == Vector3::zero()) m = n1;
  // Going side / c along the mitre keeps the edge `side` metres from both pieces: at a right angle
  // c is 0.707 and the corner lies 1.41 times `side` out. The floor of 0.35 holds the spike of a
  // sharp corner to about 2.86 times `side`.
  const float c = std::max(0.35f, Vector3::Dot(m, n1));
  return cur + m * (side / c);
}

// A white fence along the course: posts, and two rails between them.
void AddFence(Mesh& mesh, const std::vector<Vector3>& pts, float side) {
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vector3 a = Beside(pts, i, side), b = Beside(pts, (i + 1) % pts.size(), side);
    // Rounding up keeps each piece within kMaxPiece: 6 m gives 3 pieces of 2 m. At least one
    // piece, so the divisions below never meet a zero when a and b coincide.
    const int pieces = std::max(1, static_cast<int>(std::ceil(Vector3::Distance(a, b) / kMaxPiece)));
    // The rails face away from the lane: left of the running direction for a positive side, right
    // for a negative one.
    const Vector3 out = Vector3{-(b - a).z, 0, (b - a).x}.normalized() * (side > 0 ? 1.0f : -1.0f);
    for (int k = 0; k < pieces; ++k) {
      Vector3 p = Vector3::Lerp(a, b, static_cast<float>(k) / pieces);
      Vector3 q = Vector3::Lerp(a, b, static_cast<float>(k + 1) / pieces);
      // Only the near end gets a post. The far end is the start of the next piece or, at a corner,
      // of the next stretch, and the loop closes on the first post.
      mesh.AddBox(p + Vector3{0, 0.55f, 0}, {0.14f, 1.1f, 0.14f}, Quaternion::identity(), kPostGrey);
      for (float y : {0.45f, 0.9f})
        mesh.AddQuad(p + Vector3{0, y, 0}, q + Vector3{0, y, 0}, q + Vector3{0, y + 0.14f, 0},
                     p + Vector3{0, y + 0.14f, 0}, kRailWhite, out, true);
    }
  }
}

void AddFinish(Mesh& mesh, Vector3 center, Vector3 size) {
  // Post centres stand 0.3 m beyond the finish box, which leaves 0.15 m free inside each 0.3 m
  // post. Only x and z of the centre are used; the arch stands at y = 0.
  const float half = size.x * 0.5f + 0.3f;
  for (float s : {-1.0f, 1.0f})
    mesh.AddBox({center.x + s * half, 1.7f, center.z}, {0.3f, 3.4f, 0.3f}, Quaternion::identity(), kRailWhite);
  // The extra 0.3 m takes the banner to the outer faces of the posts. It spans y 2.975 to 3.725,
  // and the white bar beneath ends at 2.97, so the two do not cut into each other.
  mesh.AddBox({center.x, 3.35f, center.z}, {half * 2 + 0.3f, 0.75f, 0.16f}, Quaternion::identity(), kFinishRed, true);
  mesh.AddBox({center.x, 2.88f, center.z}, {half * 2 + 0.3f, 0.18f, 0.18f}, Quaternion::identity(), kRailWhite, true);
}

void AddGate(Mesh& mesh, Vector3 p, Vector3 euler) {
  // The same rotation turns both the offsets and the boxes themselves, so posts and beam swing
  // round p as one rigid gate.
  const Quaternion r = Quaternion::Euler(euler);
  for (float s : {-1.0f, 1.0f}) mesh.AddBox(p + r * Vector3{s * 1.25f, 1.15f, 0}, {0.25f, 2.3f, 0.25f}, r, kRailWhite);
  mesh.AddBox(p + r * Vector3{0, 2.4f, 0}, {2.9f, 0.35f, 0.5f}, r, kGateGreen, true);
}

void AddTree(Mesh& mesh, Vector3 base, float height, Color crown) {
  // The trunk fills the lowest 30% of the height and the crown starts at 25%, so the overlap hides
  // the joint. A 4 m tree has its trunk up to 1.2 m and its crown from 1 m.
  mesh.AddBox(base + Vector3{0, height * 0.15f, 0}, {0.35f, height * 0.3f, 0.35f}, Quaternion::identity(), kTrunk);
  const int sides = 6;
  const float r = height * 0.32f;
  const Vector3 apex = base + Vector3{0, height, 0};
  for (int i = 0; i < sides; ++i) {
    float a0 = 2 * platform::kPi * i / sides, a1 = 2 * platform::kPi * (i + 1) / sides;
    Vector3 p0 = base + Vector3{std::cos(a0) * r, height * 0.25f, std::sin(a0) * r};
    Vector3 p1 = base + Vector3{std::cos(a1) * r, height * 0.25f, std::sin(a1) * r};
    Vector3 mid = (p0 + p1) * 0.5f;
    // The facing direction leans upward because the crown's sides slope in towards the apex.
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

}  // namespace

// The shapes overlap on purpose and run from the widest underlay to the finish strip: field, rim,
// turf, lane, lines, finish. Keep that order when adding one.
std::vector<GroundShape> BuildTrackGround(const TrackLook& def, Vector3 origin) {
  std::vector<GroundShape> out;
  const Vector2 o{origin.x, origin.z};
  const Color ground = def.groundColor;
  const Color field = Mix(Shade(ground, 0.82f), Color{0.3f, 0.5f, 0.25f}, 0.15f);
  GroundShape f = GroundShape::Rect(o + Vector2{-kTrackStripHalfWidth, -kFieldHalfLength},
                                    o + Vector2{kTrackStripHalfWidth, kFieldHalfLength}, field);
  f.pattern = GroundShape::Pattern::Checker;
  f.alternate = Shade(field, 0.96f);
  f.period = 10;
  out.push_back(f);
  const Vector2 g = def.groundSize * 0.5f;
  // Reaches 0.6 m past the turf on every side, and that margin is what remains as the darker rim.
  out.push_back(GroundShape::Rect(o - g - Vector2{0.6f, 0.6f}, o + g + Vector2{0.6f, 0.6f}, Shade(ground, 0.7f)));
  GroundShape turf = GroundShape::Rect(o - g, o + g, ground);
  turf.pattern = GroundShape::Pattern::StripesZ;
  turf.alternate = Shade(ground, 0.92f);
  turf.period = 4;
  out.push_back(turf);
  const float half = def.laneHalfWidth;
  GroundShape lane;
  // Two loops bound one band, the right edge at -half and the left edge at +half.
  lane.loops = {Loop(def.course, -half, origin), Loop(def.course, half, origin)};
  lane.color = lane.alternate = def.courseColor;
  out.push_back(lane);
  GroundShape lines;
  // Four loops make two lines, each 0.16 m wide and 0.12 m in from its lane edge. For a half width
  // of 4 m the left line runs from 3.72 to 3.88 m.
  lines.loops = {Loop(def.course, half - 0.12f, origin), Loop(def.course, half - 0.28f, origin),
                 Loop(def.course, -half + 0.28f, origin), Loop(def.course, -half + 0.12f, origin)};
  lines.color = lines.alternate = {0.97f, 0.95f, 0.9f};
  out.push_back(lines);
  const Vector2 fc{origin.x + def.finishCenter.x, origin.z + def.finishCenter.z};
  const Vector2 fs{def.finishSize.x, def.finishSize.z};
  GroundShape strip = GroundShape::Rect(fc - fs * 0.5f, fc + fs * 0.5f, {0.97f, 0.97f, 0.97f});
  strip.pattern = GroundShape::Pattern::Checker;
  strip.alternate = {0.1f, 0.1f, 0.1f};
  strip.period = 0.5f;
  out.push_back(strip);
  return out;
}

Mesh BuildTrackSolids(const TrackLook& def) {
  Mesh m;
  const Color ground = def.groundColor;
  const Vector2 g = def.groundSize * 0.5f;
  const float half = def.laneHalfWidth;
  m.layer = Layer::Solid;
  AddFence(m, def.course, half + kRailOffset);
  AddFence(m, def.course, -half - kRailOffset);
  AddFinish(m, def.finishCenter, def.finishSize);
  AddGate(m, def.gatePosition, def.gateEuler);

  // Trees on the field around the turf, placed the same way in every run.
  uint32_t seed = 2654435761u * static_cast<uint32_t>(def.seed + 1);
  // Steps a 32-bit generator that relies on unsigned wrap-around. The top 24 bits are kept, as
  // many as a float holds exactly, so the result is at least 0 and stays below 1.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const Color crown = Mix(kPine, ground, 0.2f);
  // The cap on tries ends the loop when the turf leaves little room; such a track simply gets
  // fewer than 18 trees.
  for (int placed = 0, tries = 0; placed < 18 && tries < 200; ++tries) {
    // Braces evaluate left to right, so x is drawn before z. Another call to next(), or a
    // different order, would move the trees of existing seeds. The 2 m margin holds the widest
    // crown, under 1.92 m in radius, inside the strip.
    Vector3 p{(next() * 2 - 1) * (kTrackStripHalfWidth - 2), 0, (next() * 2 - 1) * (kFieldHalfLength * 0.55f)};
    // Rejects spots on the turf or within 2.5 m of it: with the default 30 by 44 m turf, those
    // with |x| below 17.5 and |z| below 24.5.
    if (std::fabs(p.x) < g.x + 2.5f && std::fabs(p.z) < g.y + 2.5f) continue;
    AddTree(m, p, 3 + next() * 3, crown);
    ++placed;
  }
  return m;
}

// ---------------------------------------------------------------- horses

namespace {
// A mane darker than the coat would vanish on a nearly black horse, so below a luminance of 0.2 it
// is lightened instead.
Color ManeOf(Color body) {
  const float luminance = 0.3f * body.r + 0.59f * body.g + 0.11f * body.b;
  return luminance < 0.2f ? Mix(body, Color{1, 1, 1}, 0.22f) : Shade(body, 0.45f);
}

}  // namespace

Color ClothFor(std::string_view tag) {
  static constexpr Color kCloths[] = {
      {0.85f, 0.2f, 0.2f}, {0.2f, 0.45f, 0.9f}, {0.95f, 0.8f, 0.15f}, {0.6f, 0.3f, 0.85f}, {0.2f, 0.75f, 0.5f}};
  uint32_t h = 2166136261u;
  // An FNV-1a hash, the same on every run and platform; the cast stops a signed char from being
  // sign-extended. With five colours to choose from, different tags may share one.
  for (char c : tag) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return kCloths[h % std::size(kCloths)];
}

HorseDetail DetailFor(float pixelsTall) {
  if (pixelsTall >= 45) return HorseDetail::Full;
  if (pixelsTall >= 16) return HorseDetail::Reduced;
  return HorseDetail::Far;
}

Mesh BuildHorseBody(const HorseLook& t, HorseDetail detail) {
  Mesh m;
  struct {
    float w, h, l;
  } s{t.size.x, t.size.y, t.size.z};
  const Color coat = t.coat, mane = ManeOf(coat);
  const float leg = t.legLength();
  // The origin is on the ground beneath the horse's middle. The trunk spans 0.5 to 0.84 of the
  // height, resting on the leg length.
  m.AddBox({0, leg + 0.17f * s.h, 0}, {s.w, 0.34f * s.h, 0.78f * s.l}, Quaternion::identity(), coat, true);
  const Quaternion neckTilt = Quaternion::Euler(35, 0, 0);
  if (detail == HorseDetail::Far) {
    // Neck and head as one block, and the legs standing together.
    m.AddBox({0, 0.97f * s.h, 0.42f * s.l}, {0.34f * s.w, 0.5f * s.h, 0.3f * s.l}, neckTilt, coat);
    m.AddBox({0, leg * 0.5f, 0}, {0.7f * s.w, leg, 0.62f * s.l}, Quaternion::identity(), Shade(coat, 0.85f));
    return m;
  }
  m.AddBox({0, 0.92f * s.h, 0.36f * s.l}, {0.34f * s.w, 0.42f * s.h, 0.22f * s.l}, neckTilt, coat, true);
  if (detail == HorseDetail::Reduced) {
    m.AddBox({0, 1.07f * s.h, 0.5f * s.l}, {0.34f * s.w, 0.22f * s.h, 0.36f * s.l}, Quaternion::Euler(20, 0, 0), coat);
    // The cloth is 4% wider than the trunk and its top lies 0.025 of the height above the back, so
    // its faces do not coincide with the coat's.
    m.AddBox({0, leg + 0.345f * s.h, -0.02f * s.l}, {s.w * 1.04f, 0.04f * s.h, 0.3f * s.l}, Quaternion::identity(),
             t.cloth, true);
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
           t.cloth, true);
  return m;
}

void AddHorseLegs(Mesh& out, const HorseLook& t, HorseDetail detail, float phase, float amplitude) {
  // The far body already includes a block for legs, so adding any here would draw them twice.
  if (detail == HorseDetail::Far) return;
  const float w = t.size.x, l = t.size.z, leg = t.legLength();
  // The largest swing is 38 degrees either way, while `phase` is in radians; an amplitude beyond 0
  // to 1 is clamped.
  const float swing = 38 * mathf::Clamp01(amplitude);
  const Color color = Shade(t.coat, 0.85f);
  // A trot: each leg moves with the diagonally opposite one.
  const struct { float x, z, offset; } kLegs[] = {{-1, 1, 0}, {1, -1, 0}, {1, 1, kPi}, {-1, -1, kPi}};
  if (detail == HorseDetail::Full) {
    // Hips sit 5 cm inside the trunk so that a swung leg opens no gap. The length grows by the
    // same 5 cm, which puts a straight leg's foot at y = 0.
    for (const auto& g : kLegs)
      out.AddHangingBox({g.x * 0.3f * w, leg + 0.05f, g.z * 0.3f * l}, {0.16f * w + 0.04f, leg + 0.05f, 0.15f},
                        Quaternion::Euler(swing * std::sin(phase + g.offset), 0, 0), color);
    return;
  }
  // One wide slab in front and one behind, swinging against each other: at a phase of pi/2 and
  // full amplitude they stand at 38 and -38 degrees.
  for (float z : {0.3f, -0.3f}) {
    const float a = swing * std::sin(phase) * (z > 0 ? 1 : -1);
    out.AddHangingBox({0, leg + 0.05f, z * l}, {0.75f * w, leg + 0.05f, 0.15f}, Quaternion::Euler(a, 0, 0), color);
  }
}

// ---------------------------------------------------------------- coin bags

Mesh BuildCoinBag(float size, bool whiteEagle) {
  Mesh m;
  const Color sack = whiteEagle ? Color{0.95f, 0.95f, 0.92f} : Color{0.6f, 0.42f, 0.22f};
  const Color tie = whiteEagle ? Color{0.85f, 0.7f, 0.2f} : Color{0.4f, 0.26f, 0.12f};
  const float s = size;
  // The origin is the middle of the sack, which reaches 0.4 of `size` below it. Tie and top
  // overlap their neighbours slightly, so no gap shows, and the bag ends at 0.82 of `size`.
  m.AddBox({0, 0, 0}, {s, s * 0.8f, s * 0.8f}, Quaternion::identity(), sack, true);
  m.AddBox({0, s * 0.5f, 0}, {s * 0.45f, s * 0.25f, s * 0.4f}, Quaternion::identity(), tie, true);
  m.AddBox({0, s * 0.72f, 0}, {s * 0.6f, s * 0.2f, s * 0.5f}, Quaternion::identity(), sack, true);
  // A gold coin on the front, standing a little proud of the sack.
  m.AddBox({0, 0, s * 0.41f}, {s * 0.42f, s * 0.42f, s * 0.04f}, Quaternion::Euler(0, 0, 45), Color{1, 0.82f, 0.15f});
  return m;
}

}  // namespace platform::sdl
