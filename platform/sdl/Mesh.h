// Low-poly meshes for the world renderer: vertices and flat-coloured triangles, each with
// its outward normal, built from boxes, quads and ribbons.
//
// Everything on the ground is flat and coplanar, which a depth sort cannot order, so faces
// carry a layer: the layers are painted in order, and only the last one (solid things) is
// sorted back to front.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace platform::sdl {

enum class Layer : uint8_t {
  Field,    // the land around the tracks
  Ground,   // a track's turf
  Course,   // the running lane
  Marking,  // lines, shadows and the finish strip, on top of the lane
  Solid,    // everything that stands up; sorted by depth
};
inline constexpr int kLayerCount = 5;

struct Face {
  uint32_t a = 0, b = 0, c = 0;
  Color color;
  Vector3 normal;  // outward, unit length, in mesh space
  Layer layer = Layer::Solid;
  bool twoSided = false;  // never culled; lit from whichever side faces the camera
};

class Mesh {
 public:
  std::vector<Vector3> vertices;
  std::vector<Face> faces;

  void Clear() {
    vertices.clear();
    faces.clear();
  }
  bool empty() const { return faces.empty(); }

  // Faces added from now on go to this layer.
  Layer layer = Layer::Solid;

  uint32_t AddVertex(Vector3 v) {
    vertices.push_back(v);
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  // The winding is put right from `outward`, so callers list corners in any turning order.
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, Color color, Vector3 outward, bool twoSided = false);
  // Corners in order around the quad.
  void AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color, Vector3 outward, bool twoSided = false);
  // A flat rectangle on the plane y = `height`, split into cells no longer than `cell` so
  // that no triangle covers much of the screen.
  void AddGroundRect(Vector2 min, Vector2 max, float height, float cell, Color color, Color alternate);
  // A box centred on `center` turned by `rotation`; `bottom` adds the face underneath.
  void AddBox(Vector3 center, Vector3 size, Quaternion rotation, Color color, bool bottom = false);
  // A box hanging from `pivot` (its top centre), turned by `rotation` about that point.
  void AddHangingBox(Vector3 pivot, Vector3 size, Quaternion rotation, Color color);
  // A flat disc on the plane y = `height`.
  void AddDisc(Vector3 center, float radiusX, float radiusZ, int segments, Color color);
  // Appends another mesh placed by `offset` and `rotation`.
  void Append(const Mesh& other, Vector3 offset, Quaternion rotation);
};

// A colour scaled in brightness (alpha kept).
inline Color Shade(Color c, float k) {
  return {mathf::Clamp01(c.r * k), mathf::Clamp01(c.g * k), mathf::Clamp01(c.b * k), c.a};
}
inline Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace platform::sdl
