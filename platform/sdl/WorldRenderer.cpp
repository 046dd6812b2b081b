/*
 * Turns world-space meshes and sparkles into coloured screen triangles and paints them in the
 * order of a 64-bit key instead of using a depth buffer. Begin fixes the camera numbers the other
 * methods read, so it has to run first in each frame. Draw works in camera space and passes lit
 * faces through Queue for near clipping to QueueTriangle for projection; DrawSparkle projects one
 * centre and builds its triangles straight in pixels. Both fill the same list, which Flush sorts,
 * hands to SDL and empties.
 */
#include "platform/sdl/WorldRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace platform::sdl {

// Flush casts an array of ScreenVertex to SDL_Vertex, so size and field offsets have to agree; a
// mismatch stops the build here.
static_assert(sizeof(ScreenVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(ScreenVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(ScreenVertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(mathf::Clamp01(v) * 255.0f)); }

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

void WorldRenderer::Begin(const View& view) {
  view_ = view;
  inverseRotation_ = view.rotation.Normalized().Inverse();
  // Focal length in pixels: a height of 960 with a 60 degree field gives 480 / tan 30, about 831.
  // The floor on the tangent keeps a zero field of view from dividing by zero.
  const float tanHalf = std::tan(view.fieldOfView * 0.5f * kDeg2Rad);
  focal_ = view.height * 0.5f / std::max(tanHalf, 1e-4f);
  cx_ = view.width * 0.5f;
  cy_ = view.height * 0.5f;
  sequence_ = 0;
  tris_.clear();
}

bool WorldRenderer::Project(Vector3 world, Vector2& screen, float& depth) const {
  Vector3 c = ToCamera(world);
  depth = c.z;
  if (c.z < view_.nearClip) return false;
  screen = {cx_ + c.x / c.z * focal_, cy_ - c.y / c.z * focal_};
  return true;
}

float WorldRenderer::PixelsPerUnitAt(Vector3 world) const {
  const float z = ToCamera(world).z;
  return z > view_.nearClip ? focal_ / z : 0;
}

bool WorldRenderer::Visible(Vector3 center, float radius) const {
  Vector3 c = ToCamera(center);
  if (c.z + radius < view_.nearClip || c.z - radius > view_.farClip) return false;
  // Against the four side planes of the frustum, each through the eye.
  const float tx = cx_ / focal_, ty = cy_ / focal_;
  // These factors turn the side tests into true distances. In a 540 by 960 view at 60 degrees tx
  // is about 0.325, so a centre at x 4, z 10 lies about 0.72 outside the right plane: radius 0.5
  // is rejected, radius 1 kept.
  const float nx = 1 / std::sqrt(1 + tx * tx), ny = 1 / std::sqrt(1 + ty * ty);
  if ((c.x - tx * c.z) * nx > radius) return false;
  if ((-c.x - tx * c.z) * nx > radius) return false;
  if ((c.y - ty * c.z) * ny > radius) return false;
  if ((-c.y - ty * c.z) * ny > radius) return false;
  return true;
}

void WorldRenderer::Draw(const Mesh& mesh, Vector3 position, Quaternion rotation, Vector3 scale) {
  camVerts_.resize(mesh.vertices.size());
  const bool unitScale = scale == Vector3::one();
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    Vector3 v = unitScale ? mesh.vertices[i] : Vector3::Scale(mesh.vertices[i], scale);
    camVerts_[i] = ToCamera(position + rotation * v);
  }
  const Vector3 toLight = -lighting.sunDirection;
  const Quaternion toCam = inverseRotation_ * rotation;
  for (const Face& f : mesh.faces) {
    const Vector3& a = camVerts_[f.a];
    const Vector3& b = camVerts_[f.b];
    const Vector3& c = camVerts_[f.c];
    if (a.z < view_.nearClip && b.z < view_.nearClip && c.z < view_.nearClip) continue;
    if (a.z > view_.farClip && b.z > view_.farClip && c.z > view_.farClip) continue;
    Vector3 nWorld = rotation * f.normal;
    Vector3 nCam = toCam * f.normal;
    // The eye is the origin of camera space, so the vertex itself is the line of sight to the
    // face; a negative product means the normal points back at the eye.
    bool facing = Vector3::Dot(nCam, a) < 0;
    if (!facing) {
      if (!f.twoSided) continue;
      nWorld = -nWorld;
    }
    float light = lighting.ambient + lighting.diffuse * std::max(0.0f, Vector3::Dot(nWorld, toLight));
    Color col = Shade(f.color, light);
    const float depth = (a.z + b.z + c.z) * (1.0f / 3.0f);
    if (depth > lighting.hazeStart) {
      // With the default range of 40 to 220, a face at depth 130 gets t = 0.5 and takes 0.325 of
      // the haze. Brightness comes after this step, so it dims the haze as well.
      float t = mathf::Clamp01((depth - lighting.hazeStart) / (lighting.hazeEnd - lighting.hazeStart));
      col = Mix(col, lighting.haze, t * lighting.hazeMax);
    }
    if (lighting.brightness != 1) col = Shade(col, lighting.brightness);
    const Vector3 tri[3] = {a, b, c};
    Queue(tri, 3, col, f.layer);
  }
}

void WorldRenderer::DrawSparkle(Vector3 position, float size, Color color) {
  Vector2 s;
  float depth;
  if (!Project(position, s, depth)) return;
  const float r = std::max(1.5f, size * 0.5f * focal_ / depth);
  if (s.x + r < 0 || s.x - r > view_.width || s.y + r < 0 || s.y - r > view_.height) return;
  const float k = lighting.brightness;
  const uint8_t R = ToByte(color.r * k), G = ToByte(color.g * k), B = ToByte(color.b * k);
  // The key has the same form as for solid faces, so nearer meshes are painted over a sparkle. Its
  // four triangles share one key, and their order after sorting does not matter because they share
  // one colour.
  const uint64_t key = (static_cast<uint64_t>(Layer::Solid) << 32) | (~FloatBits(depth) & 0xffffffffu);
  auto add = [&](Vector2 p0, Vector2 p1, Vector2 p2) {
    Tri t;
    t.key = key;
    const Vector2 p[3] = {p0, p1, p2};
    for (int i = 0; i < 3; ++i) t.v[i] = {p[i].x, p[i].y, R, G, B, 255, 0, 0};
    tris_.push_back(t);
  };
  const float w = r * 0.3f;
  // Two thin diamonds crossed: a glint rather than a blob.
  add({s.x - r, s.y}, {s.x, s.y - w}, {s.x + r, s.y});
  add({s.x - r, s.y}, {s.x + r, s.y}, {s.x, s.y + w});
  add({s.x, s.y - r}, {s.x + w, s.y}, {s.x, s.y + r});
  add({s.x, s.y - r}, {s.x, s.y + r}, {s.x - w, s.y});
}

void WorldRenderer::Queue(const Vector3* cam, int count, Color color, Layer layer) {
  const uint8_t r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b);
  const float nearZ = view_.nearClip;
  bool allIn = true;
  for (int i = 0; i < count; ++i) allIn = allIn && cam[i].z >= nearZ;
  if (allIn) {
    QueueTriangle(cam[0], cam[1], cam[2], r, g, b, layer);
    return;
  }
  // Clip the triangle against the near plane: what stays is a triangle or a quad.
  Vector3 poly[4];
  // Walks the edges, keeping vertices in front and adding a point where an edge crosses the plane:
  // z from 0.1 to 0.5 with the plane at 0.3 gives t = 0.5. Clipping has to come before projection,
  // which divides by z.
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const Vector3& p = cam[i];
    const Vector3& q = cam[(i + 1) % count];
    const bool pin = p.z >= nearZ, qin = q.z >= nearZ;
    if (pin) poly[n++] = p;
    if (pin != qin) {
      float t = (nearZ - p.z) / (q.z - p.z);
      poly[n++] = Vector3::Lerp(p, q, t);
    }
  }
  if (n >= 3) QueueTriangle(poly[0], poly[1], poly[2], r, g, b, layer);
  if (n == 4) QueueTriangle(poly[0], poly[2], poly[3], r, g, b, layer);
}

void WorldRenderer::QueueTriangle(Vector3 a, Vector3 b, Vector3 c, uint8_t r, uint8_t g, uint8_t bl, Layer layer) {
  Tri t;
  const Vector3 p[3] = {a, b, c};
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (int i = 0; i < 3; ++i) {
    const float inv = 1.0f / p[i].z;
    const float x = cx_ + p[i].x * inv * focal_;
    const float y = cy_ - p[i].y * inv * focal_;
    t.v[i] = {x, y, r, g, bl, 255, 0, 0};
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  if (maxX < 0 || minX > view_.width || maxY < 0 || minY > view_.height) return;
  if (layer == Layer::Solid) {
    // Farther first: invert the depth's bits (positive floats order like their bits).
    const float depth = (a.z + b.z + c.z) * (1.0f / 3.0f);
    // Depth 2 has the bits 0x40000000 and depth 4 has 0x40800000; inverted they are 0xBFFFFFFF and
    // 0xBF7FFFFF, so the farther one gets the smaller key. The layer in the upper half outranks
    // any depth.
    t.key = (static_cast<uint64_t>(layer) << 32) | (~FloatBits(depth) & 0xffffffffu);
  } else {
    t.key = (static_cast<uint64_t>(layer) << 32) | sequence_++;
  }
  tris_.push_back(t);
}

void WorldRenderer::Flush(SDL_Renderer* renderer) {
  if (tris_.empty()) return;
  std::sort(tris_.begin(), tris_.end(), [](const Tri& x, const Tri& y) { return x.key < y.key; });
  out_.clear();
  out_.reserve(tris_.size() * 3);
  for (const Tri& t : tris_) out_.insert(out_.end(), t.v, t.v + 3);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderGeometry(renderer, nullptr, reinterpret_cast<const SDL_Vertex*>(out_.data()), static_cast<int>(out_.size()),
                     nullptr, 0);
  tris_.clear();
}

}  // namespace platform::sdl
