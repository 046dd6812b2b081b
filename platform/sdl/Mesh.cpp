/*
 * Builds triangle lists in which the stored normal and the winding agree. Boxes and ground
 * rectangles go through AddQuad and discs through AddTriangle; both take the normal from a cross
 * product and turn it towards the caller's outward hint. New faces take the mesh's current layer,
 * so it must be set before adding, while Append keeps the layers its source faces already have.
 */
#include "platform/sdl/Mesh.h"

#include <cmath>
#include <utility>

namespace platform::sdl {

// The hint needs no unit length; only the sign of its dot product with the normal counts.
void Mesh::AddTriangle(Vector3 a, Vector3 b, Vector3 c, Color color, Vector3 outward, bool twoSided) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  if (Vector3::Dot(n, outward) < 0) {
    std::swap(b, c);
    n = -n;
  }
  n = n.normalized();
  // Leaving before AddVertex keeps unused vertices out of the mesh.
  if (n == Vector3::zero()) return;  // degenerate: nothing to draw
  Face f;
  f.a = AddVertex(a);
  f.b = AddVertex(b);
  f.c = AddVertex(c);
  f.color = color;
  f.normal = n;
  f.layer = layer;
  f.twoSided = twoSided;
  faces.push_back(f);
}

// The corners should be flat and convex: the normal comes from a, b and c alone and serves both
// halves. If those three lie on one line, the whole quad is dropped.
void Mesh::AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color, Vector3 outward, bool twoSided) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  if (Vector3::Dot(n, outward) < 0) {
    // Swapping b and d walks the same outline the other way round; swapping b and c would make it
    // cross itself.
    std::swap(b, d);
    n = -n;
  }
  n = n.normalized();
  if (n == Vector3::zero()) return;
  // Four shared corners: a quad costs four vertex transforms, not six.
  const uint32_t i = AddVertex(a);
  AddVertex(b);
  AddVertex(c);
  AddVertex(d);
  Face f;
  f.color = color;
  f.normal = n;
  f.layer = layer;
  f.twoSided = twoSided;
  // Two triangles share the diagonal from a to c: with i = 8 they are 8, 9, 10 and 8, 10, 11.
  f.a = i, f.b = i + 1, f.c = i + 2;
  faces.push_back(f);
  f.a = i, f.b = i + 2, f.c = i + 3;
  faces.push_back(f);
}

void Mesh::AddGroundRect(Vector2 min, Vector2 max, float height, float cell, Color color, Color alternate) {
  // Rounding up keeps cells within the limit: a side of 10 with cell 3 gives 4 cells of 2.5.
  const int nx = std::max(1, static_cast<int>(std::ceil((max.x - min.x) / cell)));
  const int nz = std::max(1, static_cast<int>(std::ceil((max.y - min.y) / cell)));
  const float dx = (max.x - min.x) / nx, dz = (max.y - min.y) / nz;
  for (int iz = 0; iz < nz; ++iz)
    for (int ix = 0; ix < nx; ++ix) {
      float x0 = min.x + ix * dx, z0 = min.y + iz * dz;
      // Stripes along z, like mown turf.
      Color c = (iz % 2 == 0) ? color : alternate;
      AddQuad({x0, height, z0}, {x0 + dx, height, z0}, {x0 + dx, height, z0 + dz}, {x0, height, z0 + dz}, c,
              Vector3::up());
    }
}

void Mesh::AddBox(Vector3 center, Vector3 size, Quaternion rotation, Color color, bool bottom) {
  const Vector3 h = size * 0.5f;
  // Turns signs into a corner: for size (2, 4, 6), P(1, -1, 1) is the centre plus the rotated (1,
  // -2, 3).
  auto P = [&](float sx, float sy, float sz) { return center + rotation * Vector3{sx * h.x, sy * h.y, sz * h.z}; };
  const Vector3 right = rotation * Vector3::right(), up = rotation * Vector3::up(), fwd = rotation * Vector3::forward();
  AddQuad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), color, up);          // top
  AddQuad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), color, fwd);         // front
  AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), color, -fwd);    // back
  AddQuad(P(1, -1, -1), P(1, -1, 1), P(1, 1, 1), P(1, 1, -1), color, right);       // right
  AddQuad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), color, -right);  // left
  // Without the bottom a box is five quads, 20 vertices and 10 faces, and is open underneath.
  if (bottom) AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), color, -up);
}

void Mesh::AddHangingBox(Vector3 pivot, Vector3 size, Quaternion rotation, Color color) {
  // The half-height drop is rotated as well, so the top's centre stays on the pivot at any angle.
  AddBox(pivot + rotation * Vector3{0, -size.y * 0.5f, 0}, size, rotation, color, true);
}

void Mesh::AddDisc(Vector3 center, float radiusX, float radiusZ, int segments, Color color) {
  for (int i = 0; i < segments; ++i) {
    // Neighbouring slices compute their shared rim point from the same angle, but each stores its
    // own three vertices.
    float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
    AddTriangle(center, center + Vector3{std::cos(a0) * radiusX, 0, std::sin(a0) * radiusZ},
                center + Vector3{std::cos(a1) * radiusX, 0, std::sin(a1) * radiusZ}, color, Vector3::up());
  }
}

void Mesh::Append(const Mesh& other, Vector3 offset, Quaternion rotation) {
  // Must be read before the vertices are copied: with 12 already here, the other mesh's index 3
  // becomes 15.
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  for (Vector3 v : other.vertices) vertices.push_back(offset + rotation * v);
  for (Face f : other.faces) {
    f.a += base;
    f.b += base;
    f.c += base;
    // Normals turn but take no offset, since they are directions; a pure rotation keeps them unit
    // length.
    f.normal = rotation * f.normal;
    faces.push_back(f);
  }
}

}  // namespace platform::sdl
