/*
 * Paints flat coloured shapes on the plane y = 0 in perspective, with sky above the horizon, one
 * picture row at a time. The rays of a row meet the ground along one straight line, so PaintRow
 * finds where that line crosses shape edges and pattern lines, sorts the crossings by pixel and
 * fills the spans between them. Draw does this for a whole texture and PixelFor for a single row.
 * PaintRow works from members, so SetView and the width must be set before it runs. A ground point
 * is a Vector2 holding world x and z, and shapes added later cover earlier ones.
 */
#include "platform/sdl/GroundCaster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {

// Rays must fall at least this steeply to count as ground, which also keeps the division in
// groundAt away from zero.
constexpr float kHorizonEps = 1e-6f;
constexpr int kHazeChunk = 32;  // pixels of one span that share one haze value

// Whether the segment from p to q passes through the box (Liang-Barsky).
bool SegmentMeetsBox(Vector2 p, Vector2 q, Vector2 min, Vector2 max) {
  // t0 to t1 is the part of the segment inside the slabs handled so far. From (0,0) to (10,0)
  // against x 2..4 and y -1..1 it shrinks to 0.2..0.4, so they meet.
  float t0 = 0, t1 = 1;
  const float d[2] = {q.x - p.x, q.y - p.y};
  const float lo[2] = {min.x - p.x, min.y - p.y}, hi[2] = {max.x - p.x, max.y - p.y};
  for (int i = 0; i < 2; ++i) {
    // A segment parallel to this slab never crosses its sides: it is outside for its whole length
    // or not limited by it.
    if (std::fabs(d[i]) < 1e-12f) {
      if (lo[i] > 0 || hi[i] < 0) return false;
      continue;
    }
    float a = lo[i] / d[i], b = hi[i] / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd rule over all loops together, so a loop inside another cuts a hole. Comparing with > on
// both ends counts a shared corner once and skips level edges, which would divide by zero.
bool InsideLoops(const std::vector<std::vector<Vector2>>& loops, Vector2 p) {
  bool in = false;
  for (const auto& loop : loops) {
    const size_t n = loop.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Vector2 a = loop[i], b = loop[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
  }
  return in;
}

}  // namespace

GroundShape GroundShape::Rect(Vector2 min, Vector2 max, Color color) {
  GroundShape s;
  s.loops = {{{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}}};
  s.color = color;
  s.alternate = color;
  s.origin = min;
  return s;
}

Color GroundShape::At(Vector2 p) const {
  switch (pattern) {
    case Pattern::Solid:
      return color;
    case Pattern::StripesZ:
      // floor, not truncation, keeps the stripes even across the origin: with period 2, an offset
      // of -1 gives cell -1 (alternate), where truncation would give 0 and a stripe twice as wide.
      return (static_cast<long>(std::floor((p.y - origin.y) / period)) & 1) ? alternate : color;
    case Pattern::Checker: {
      long i = static_cast<long>(std::floor((p.x - origin.x) / period));
      long j = static_cast<long>(std::floor((p.y - origin.y) / period));
      return ((i + j) & 1) ? alternate : color;
    }
  }
  return color;
}

GroundCaster::~GroundCaster() {
  if (texture_) SDL_DestroyTexture(texture_);
}

// The order of calls is the paint order. Edges of all shapes share one list, each shape owning a
// consecutive run of it, and the bounding box lets PaintRow skip shapes early.
void GroundCaster::Add(const GroundShape& shape) {
  Shape s;
  s.def = shape;
  s.min = {1e30f, 1e30f};
  s.max = {-1e30f, -1e30f};
  s.firstEdge = edges_.size();
  for (const auto& loop : shape.loops)
    for (size_t i = 0; i < loop.size(); ++i) {
      const Vector2 a = loop[i], b = loop[(i + 1) % loop.size()];
      edges_.push_back({a, b, static_cast<uint16_t>(shapes_.size())});
      s.min = {std::min(s.min.x, a.x), std::min(s.min.y, a.y)};
      s.max = {std::max(s.max.x, a.x), std::max(s.max.y, a.y)};
    }
  s.edgeCount = edges_.size() - s.firstEdge;
  shapes_.push_back(std::move(s));
}

// Channels are clamped before brightness scales them, so brightness has to stay within 0 to 1 for
// each to fit its eight bits. At brightness 0.5 a full channel becomes 127.5, rounded to 128.
uint32_t GroundCaster::Pack(Color c) const {
  const float k = lighting_.brightness * 255.0f;
  auto b = [k](float v) { return static_cast<uint32_t>(std::lround(mathf::Clamp01(v) * k)); };
  return 0xff000000u | (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

bool GroundCaster::Prepare(SDL_Renderer* renderer, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // A texture belongs to the renderer that made it and has a fixed size, so a change of either
  // needs a new one.
  if (texture_ && (width != width_ || height != height_ || renderer != textureOwner_)) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (!texture_) {
    // Both keep a pixel as 0x??RRGGBB, which is what the rows are painted in.
    const uint32_t format = targetFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    texture_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureOwner_ = renderer;
    width_ = width;
    height_ = height;
  }
  rowBuffer_.resize(static_cast<size_t>(width));
  return true;
}

void GroundCaster::PaintRow(int y, uint32_t* row) {
  const Vector3 C = view_.position;
  // A is the ray through the centre of pixel 0 and B the step per pixel, so pixel x looks along A
  // + B * x. Rows count downwards, hence the subtraction from cy_.
  const Vector3 A = rotation_ * Vector3{(0.5f - cx_) / focal_, (cy_ - (static_cast<float>(y) + 0.5f)) / focal_, 1};
  const Vector3 B = rotation_ * Vector3{1 / focal_, 0, 0};
  const int W = width_;

  // The sky's colour from how far above the horizon the middle of the row looks.
  const Vector3 mid = A + B * (W * 0.5f);
  // This is the sine of the angle above the horizon; the gradient reaches skyTop at 0.6, about 37
  // degrees.
  const float elevation = mid.y / std::max(mid.magnitude(), 1e-6f);
  const float skyT = std::pow(mathf::Clamp01(elevation / 0.6f), 0.7f);
  const uint32_t sky = Pack(Mix(lighting_.haze, skyTop, skyT));
  const uint32_t haze = Pack(lighting_.haze);

  // Which pixels of the row look down at the ground.
  int xs = 0, xe = 0;
  // With the eye on or below the plane, xs and xe both stay 0 and the whole row is sky.
  if (C.y > 0) {
    if (std::fabs(B.y) < 1e-9f) {
      if (A.y < -kHorizonEps) xe = W;
    } else {
      // The ray's height is linear in x and crosses the horizon at x0. For x0 = 10.3 the ground is
      // pixels 0 to 10 when B.y is positive, and pixels from 11 on otherwise.
      const float x0 = (-kHorizonEps - A.y) / B.y;
      if (B.y > 0) {
        xe = static_cast<int>(std::clamp(std::ceil(x0), 0.0f, static_cast<float>(W)));
      } else {
        xs = static_cast<int>(std::clamp(std::floor(x0) + 1, 0.0f, static_cast<float>(W)));
        xe = W;
      }
    }
  }
  std::fill(row, row + xs, sky);
  std::fill(row + xe, row + W, sky);
  if (xs >= xe) return;

  auto groundAt = [&](float px, float& distance) {
    const Vector3 d = A + B * px;
    // The multiple of the ray that brings the eye down to y = 0: from height 2 with d.y = -0.5, t
    // is 4.
    const float t = -C.y / std::min(d.y, -kHorizonEps);
    distance = t * d.magnitude();
    const Vector3 p = C + d * t;
    return Vector2{p.x, p.z};
  };
  // The pixel from which a point of the ground line shows, or -1 when it is behind.
  auto boundaryOf = [&](Vector2 q) {
    const Vector3 c = inverse_ * (Vector3{q.x, 0, q.y} - C);
    if (c.z <= 1e-5f) return -1;
    const float sx = cx_ + focal_ * c.x / c.z;
    // Keeps the cast to int in range and also turns away NaN.
    if (!(sx > -1e6f && sx < 1e6f)) return -1;
    // The first pixel whose centre lies to the right of the crossing: 10.2 gives 10 and 10.7 gives
    // 11.
    return static_cast<int>(std::floor(sx - 0.5f)) + 1;
  };

  // The row's ground line: a x + b z = c, where the plane through the eye and the row
  // meets the ground.
  const Vector3 N = Vector3::Cross(A, B);
  // The sign of la * x + lb * z - lc tells which side of the line a point lies on; the box and
  // edge tests below rest on it.
  const float la = N.x, lb = N.z, lc = Vector3::Dot(N, C);
  float startDistance, endDistance;
  const Vector2 start = groundAt(static_cast<float>(xs), startDistance);
  const Vector2 end = groundAt(static_cast<float>(xe - 1), endDistance);

  events_.clear();
  inside_.assign(shapes_.size(), 0);
  for (size_t si = 0; si < shapes_.size(); ++si) {
    const Shape& s = shapes_[si];
    const float f0 = la * s.min.x + lb * s.min.y - lc, f1 = la * s.max.x + lb * s.min.y - lc;
    const float f2 = la * s.max.x + lb * s.max.y - lc, f3 = la * s.min.x + lb * s.max.y - lc;
    if ((f0 > 0 && f1 > 0 && f2 > 0 && f3 > 0) || (f0 < 0 && f1 < 0 && f2 < 0 && f3 < 0)) continue;
    // Only the part of the line this row shows matters: shapes off to the side cost nothing.
    if (!SegmentMeetsBox(start, end, s.min, s.max)) continue;
    const bool startInBox = start.x >= s.min.x && start.x <= s.max.x && start.y >= s.min.y && start.y <= s.max.y;
    // The state at the centre of pixel xs. Crossings at or before xs are already part of it, which
    // is why only those with bx > xs become events.
    inside_[si] = startInBox && InsideLoops(s.def.loops, start);
    for (size_t e = s.firstEdge; e < s.firstEdge + s.edgeCount; ++e) {
      const Edge& ed = edges_[e];
      const float fa = la * ed.a.x + lb * ed.a.y - lc, fb = la * ed.b.x + lb * ed.b.y - lc;
      // Zero counts as the positive side for both ends, so a corner exactly on the line is treated
      // alike by its two edges, and fa - fb cannot be zero. With fa = 3 and fb = -1 the crossing
      // is at t = 0.75.
      if ((fa < 0) == (fb < 0)) continue;
      const float t = fa / (fa - fb);
      const int bx = boundaryOf(ed.a + (ed.b - ed.a) * t);
      if (bx > xs && bx < xe) events_.push_back({bx, static_cast<int>(si)});
    }
    // Pattern lines split spans without changing what covers them.
    auto line = [&](bool alongX, float v) {
      // alongX: the line x = v; otherwise z = v.
      Vector2 q;
      if (alongX) {
        if (std::fabs(lb) < 1e-9f) return;
        q = {v, (lc - la * v) / lb};
        if (q.y < s.min.y || q.y > s.max.y) return;
      } else {
        if (std::fabs(la) < 1e-9f) return;
        q = {(lc - lb * v) / la, v};
        if (q.x < s.min.x || q.x > s.max.x) return;
      }
      const int bx = boundaryOf(q);
      if (bx > xs && bx < xe) events_.push_back({bx, -1});
    };
    if (s.def.pattern != GroundShape::Pattern::Solid && s.def.period > 0) {
      const float p = s.def.period;
      // Starts at the first pattern line at or beyond the box's near side: origin 0, period 2 and
      // a minimum of 3 start at 4.
      for (float z = s.def.origin.y + std::ceil((s.min.y - s.def.origin.y) / p) * p; z < s.max.y; z += p)
        line(false, z);
      if (s.def.pattern == GroundShape::Pattern::Checker)
        for (float x = s.def.origin.x + std::ceil((s.min.x - s.def.origin.x) / p) * p; x < s.max.x; x += p)
          line(true, x);
    }
  }
  std::sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.x < b.x; });

  // Between two events neither the covering shapes nor the pattern cell change, so the colour at
  // the middle of the span serves all of it. The search runs from the last shape added, and ground
  // without a shape is plain haze.
  auto fill = [&](int x0, int x1) {
    if (x1 <= x0) return;
    float d;
    const Vector2 p = groundAt((x0 + x1 - 1) * 0.5f, d);
    const GroundShape* top = nullptr;
    for (size_t si = shapes_.size(); si-- > 0;)
      if (inside_[si]) {
        top = &shapes_[si].def;
        break;
      }
    if (!top) {
      std::fill(row + x0, row + x1, haze);
      return;
    }
    const Color base = Shade(top->At(p), groundLight_);
    // Distance still varies along a span, so haze is worked out per chunk. With haze from 50 to
    // 150 and hazeMax 0.8, a distance of 100 gives 0.4; past the far clip it is full.
    for (int a = x0; a < x1; a += kHazeChunk) {
      const int b = std::min(x1, a + kHazeChunk);
      float dist;
      groundAt((a + b - 1) * 0.5f, dist);
      float h = 0;
      if (dist > lighting_.hazeStart)
        h = mathf::Clamp01((dist - lighting_.hazeStart) / (lighting_.hazeEnd - lighting_.hazeStart)) *
            lighting_.hazeMax;
      if (dist > view_.farClip) h = 1;
      std::fill(row + a, row + b, Pack(Mix(base, lighting_.haze, h)));
    }
  };
  int x = xs;
  for (size_t i = 0; i < events_.size();) {
    const int at = events_[i].x;
    fill(x, at);
    // Events on the same pixel are all applied before the next fill, so their order after sorting
    // does not matter, and a shape entered and left within one pixel cancels out.
    for (; i < events_.size() && events_[i].x == at; ++i)
      if (events_[i].shape >= 0) inside_[events_[i].shape] ^= 1;
    x = at;
  }
  fill(x, xe);
}

void GroundCaster::SetView(const View& view, const Lighting& lighting) {
  view_ = view;
  lighting_ = lighting;
  rotation_ = view.rotation.Normalized();
  inverse_ = rotation_.Inverse();
  // The focal length in pixels, from the vertical field of view in degrees: a height of 1080 at 60
  // degrees gives 540 / tan(30), about 935.
  focal_ = view.height * 0.5f / std::max(std::tan(view.fieldOfView * 0.5f * kDeg2Rad), 1e-4f);
  cx_ = view.width * 0.5f;
  cy_ = view.height * 0.5f;
  // The ground faces straight up, so the diffuse share is just how far the light points down; a
  // sun below the horizon leaves only ambient.
  groundLight_ = lighting.ambient + lighting.diffuse * std::max(0.0f, -lighting.sunDirection.y);
}

void GroundCaster::Draw(SDL_Renderer* renderer, const View& full, const Lighting& lighting) {
  View view = full;
  // A reduced picture keeps the same framing, because the focal length follows its height, and the
  // final copy stretches it over the whole target.
  if (resolution > 0 && resolution < 1) {
    view.width = std::max(1, static_cast<int>(std::lround(full.width * resolution)));
    view.height = std::max(1, static_cast<int>(std::lround(full.height * resolution)));
  }
  if (!Prepare(renderer, view.width, view.height)) return;
  SetView(view, lighting);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  // The pitch is in bytes and may exceed the row's pixels. A locked streaming texture does not
  // promise its old contents, so PaintRow has to write every pixel of the row.
  for (int y = 0; y < height_; ++y) PaintRow(y, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch));
  SDL_UnlockTexture(texture_);
  SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
}

void GroundCaster::DrawSky(SDL_Renderer* renderer, int width, int height, const Lighting& lighting) {
  View v;
  v.width = width;
  v.height = height;
  v.position = {0, -1, 0};  // below the ground: only sky
  v.rotation = Quaternion::Euler(-20, 0, 0);
  v.fieldOfView = 60;
  Draw(renderer, v, lighting);
}

// Needs no renderer and ignores the resolution setting. It paints the whole row because colours
// are found span by span. Outside the picture it returns 0, which no painted pixel equals, as Pack
// sets the top byte.
uint32_t GroundCaster::PixelFor(const View& view, const Lighting& lighting, int x, int y) {
  if (x < 0 || y < 0 || x >= view.width || y >= view.height) return 0;
  width_ = view.width;
  height_ = view.height;
  SetView(view, lighting);
  rowBuffer_.resize(static_cast<size_t>(width_));
  PaintRow(y, rowBuffer_.data());
  return rowBuffer_[static_cast<size_t>(x)];
}

}  // namespace platform::sdl
