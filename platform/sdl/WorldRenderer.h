// The 3D view: meshes seen through a perspective camera of our own, as flat-shaded
// triangles handed to SDL_RenderGeometry.
//
// Per frame: Begin(view), then Draw / DrawSparkle for everything visible, then Flush. Each
// face is lit once (a directional sun, ambient light and a little distance haze), culled when
// it faces away, clipped against the near plane, dropped when it lies off screen, and queued;
// Flush paints the ground layers in the order they were queued and then the solid layer back
// to front, in one geometry call with blending off (the software renderer's fast path).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/sdl/Mesh.h"

struct SDL_Renderer;

namespace platform::sdl {

struct View {
  Vector3 position;
  Quaternion rotation;
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  int width = 540;  // output pixels
  int height = 960;
};

struct Lighting {
  Vector3 sunDirection = Vector3{-0.45f, -1.0f, 0.35f}.normalized();  // the way the light travels
  float ambient = 0.58f;
  float diffuse = 0.5f;
  Color haze{0.73f, 0.85f, 0.95f};
  float hazeStart = 40;
  float hazeEnd = 220;
  float hazeMax = 0.65f;
  float brightness = 1;  // scales every colour at the end (an interface veil over the world)
};

// One screen vertex, laid out as SDL_Vertex (checked where SDL is included).
struct ScreenVertex {
  float x, y;
  uint8_t r, g, b, a;
  float u, v;
};

class WorldRenderer {
 public:
  Lighting lighting;

  void Begin(const View& view);
  // A mesh placed by position, rotation and scale.
  void Draw(const Mesh& mesh, Vector3 position, Quaternion rotation, Vector3 scale = Vector3::one());
  // A small four-pointed star facing the camera, `size` world units across.
  void DrawSparkle(Vector3 position, float size, Color color);
  // False when a sphere lies wholly outside the view: callers skip it before building it.
  bool Visible(Vector3 center, float radius) const;
  // The screen point (pixels, origin top-left) and depth of a world point; false behind the
  // near plane. Matches Camera::WorldToScreenPoint with y flipped.
  bool Project(Vector3 world, Vector2& screen, float& depth) const;
  // How many pixels one world unit spans at that point's depth (0 behind the camera).
  float PixelsPerUnitAt(Vector3 world) const;
  void Flush(SDL_Renderer* renderer);

  size_t queuedTriangles() const { return tris_.size(); }
  const View& view() const { return view_; }

 private:
  struct Tri {
    uint64_t key;
    ScreenVertex v[3];
  };
  Vector3 ToCamera(Vector3 world) const { return inverseRotation_ * (world - view_.position); }
  void Queue(const Vector3* cam, int count, Color color, Layer layer);
  void QueueTriangle(Vector3 a, Vector3 b, Vector3 c, uint8_t r, uint8_t g, uint8_t bl, Layer layer);

  View view_;
  Quaternion inverseRotation_;
  float focal_ = 1;  // pixels per unit of x/z and y/z
  float cx_ = 0, cy_ = 0;
  uint32_t sequence_ = 0;
  std::vector<Vector3> camVerts_;
  std::vector<Tri> tris_;
  std::vector<ScreenVertex> out_;
};

}  // namespace platform::sdl
