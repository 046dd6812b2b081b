// The physics service's own geometry: colliders placed in the world, their overlap and ray
// tests, and the grid that lets many moving colliders find the few triggers near them.
// Not for game code; see Physics.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Physics.h"

namespace platform::geometry {

// A collider as it stands in the world this step.
struct Shape {
  Vector3 c;
  Vector3 axis[3];  // box axes (unit)
  Vector3 half;     // box half extents
  float radius = 0;
  bool sphere = false;
  Vector3 lo, hi;  // world box around it
};

void ComputeShape(const Collider& col, const GameObject& obj, Shape& s);
inline void ComputeShape(const Collider& col, Shape& s) { ComputeShape(col, *col.gameObject(), s); }

// A box around the collider from its position and scale alone, without turning anything: it
// holds the collider whatever its rotation.
// The same for a sphere collider of that centre and radius, at a position and scale.
void RoughSphereBounds(Vector3 position, Vector3 lossyScale, Vector3 center, float radius, Vector3& lo, Vector3& hi);
void RoughBounds(const Collider& col, const GameObject& obj, Vector3& lo, Vector3& hi);

inline bool BoxesOverlap(const Shape& a, const Shape& b) {
  return a.lo.x <= b.hi.x && a.hi.x >= b.lo.x && a.lo.y <= b.hi.y && a.hi.y >= b.lo.y && a.lo.z <= b.hi.z &&
         a.hi.z >= b.lo.z;
}

// How far `a` reaches into `b` (negative: apart by at least that much), and the direction that
// takes `a` out of `b`.
float Penetration(const Shape& a, const Shape& b, Vector3& normal);
// Whether the two overlap; cheaper than Penetration for boxes.
bool Intersect(const Shape& a, const Shape& b);
// Distance along a unit ray to the shape's surface; a ray that starts inside misses.
bool RayShape(const Shape& s, const Ray& ray, float maxDistance, float& distance);

// A uniform grid over the x/z extent of a small set of shapes (the triggers, the static
// colliders), rebuilt each step; the many moving colliders look themselves up in it.
class Grid {
 public:
  // `items` are slots, `shapes` their shapes, item by item; both must outlive the queries.
  void Build(const std::vector<int>& items, const std::vector<const Shape*>& shapes);

  // Calls visit(slot) once for every item whose world box meets the shape's.
  template <class F>
  void Query(const Shape& q, F&& visit);
  // Whether any item's world box meets the given box. Most boxes asked about (horses far from
  // every finish line) lie outside the whole grid, which is answered here without a call.
  // By reference: a box just written to memory is read back a float at a time, not copied
  // in wider pieces that wait for the stores (a stall on every runner of every step).
  bool Near(const Vector3& lo, const Vector3& hi) const {
    if (count_ == 0) return false;
    if (hi.x < lo_.x || lo.x > hi_.x || hi.z < lo_.z || lo.z > hi_.z || hi.y < lo_.y || lo.y > hi_.y) return false;
    return NearInside(lo, hi);
  }
  // The same for the cube of half size `h` around `p`, its corners worked out only when it is
  // inside the whole grid's box (each the same float Near is given).
  bool NearCube(const Vector3& p, float h) const {
    if (count_ == 0) return false;
    if (p.x + h < lo_.x || p.x - h > hi_.x || p.z + h < lo_.z || p.z - h > hi_.z || p.y + h < lo_.y || p.y - h > hi_.y)
      return false;
    return NearInside(p - Vector3{h, h, h}, p + Vector3{h, h, h});
  }
  bool empty() const { return count_ == 0; }

 private:
  bool NearInside(const Vector3& lo, const Vector3& hi) const;
  static constexpr int kMaxCells = 64;
  static constexpr int kLargeCells = 16;  // an item over more cells is tested by every query

  int Cell(float v, float origin, int n) const {
    float f = (v - origin) * inverseCell_;
    if (!(f >= 0)) return 0;  // also catches NaN
    return f >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(f);
  }
  void Range(const Shape& s, int& x0, int& x1, int& z0, int& z1) const {
    x0 = Cell(s.lo.x, lo_.x, nx_);
    x1 = Cell(s.hi.x, lo_.x, nx_);
    z0 = Cell(s.lo.z, lo_.z, nz_);
    z1 = Cell(s.hi.z, lo_.z, nz_);
  }

  const std::vector<int>* items_ = nullptr;
  const std::vector<const Shape*>* shapes_ = nullptr;
  size_t count_ = 0;
  Vector3 lo_, hi_;
  float inverseCell_ = 1;
  int nx_ = 1, nz_ = 1;
  std::vector<float> extents_;
  std::vector<int> start_, fill_, entries_, large_;
  std::vector<uint32_t> mark_;
  uint32_t query_ = 0;
};

template <class F>
void Grid::Query(const Shape& q, F&& visit) {
  if (count_ == 0) return;
  if (q.hi.x < lo_.x || q.lo.x > hi_.x || q.hi.z < lo_.z || q.lo.z > hi_.z || q.hi.y < lo_.y || q.lo.y > hi_.y) return;
  const auto& items = *items_;
  const auto& shapes = *shapes_;
  int x0, x1, z0, z1;
  Range(q, x0, x1, z0, z1);
  bool several = x0 != x1 || z0 != z1;
  if (several && ++query_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    query_ = 1;
  }
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      size_t c = static_cast<size_t>(z * nx_ + x);
      for (int e = start_[c]; e < start_[c + 1]; ++e) {
        size_t k = static_cast<size_t>(entries_[static_cast<size_t>(e)]);
        // An item in several cells must be visited once.
        if (several) {
          if (mark_[k] == query_) continue;
          mark_[k] = query_;
        }
        if (BoxesOverlap(q, *shapes[k])) visit(items[k]);
      }
    }
  for (int k : large_)
    if (BoxesOverlap(q, *shapes[static_cast<size_t>(k)])) visit(items[static_cast<size_t>(k)]);
}

}  // namespace platform::geometry
