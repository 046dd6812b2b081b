#include "platform/PhysicsGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::geometry {

namespace {

constexpr float kContactSkin = 1e-3f;

struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};

// Position, rotation and scale in one walk up the parents.
Pose WorldPose(const GameObject& obj) {
  const Transform& t = obj.transform;
  Pose p{t.localPosition(), t.localRotation(), t.localScale()};
  for (const GameObject* a = obj.parent(); a; a = a->parent()) {
    const Transform& at = a->transform;
    Quaternion r = at.localRotation();
    Vector3 s = at.localScale();
    p.position = r * Vector3::Scale(s, p.position) + at.localPosition();
    p.rotation = r * p.rotation;
    p.scale = Vector3::Scale(s, p.scale);
  }
  return p;
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void RotationAxes(Quaternion q, Vector3 axis[3]) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  axis[0] = {1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
  axis[1] = {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
  axis[2] = {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
}

float HalfComponent(Vector3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

float SphereSphere(const Shape& a, const Shape& b, Vector3& normal) {
  Vector3 d = a.c - b.c;
  float dist = d.magnitude();
  normal = dist > 1e-6f ? d / dist : Vector3::up();
  return a.radius + b.radius - dist;
}

float SphereBox(const Shape& sphere, const Shape& box, Vector3& normal) {
  Vector3 rel = sphere.c - box.c;
  float local[3], closest[3];
  for (int i = 0; i < 3; ++i) {
    local[i] = Vector3::Dot(rel, box.axis[i]);
    float h = HalfComponent(box.half, i);
    closest[i] = std::clamp(local[i], -h, h);
  }
  Vector3 diff = box.axis[0] * (local[0] - closest[0]) + box.axis[1] * (local[1] - closest[1]) +
                 box.axis[2] * (local[2] - closest[2]);
  float dist2 = diff.sqrMagnitude();
  if (dist2 > 1e-12f) {
    float dist = std::sqrt(dist2);
    normal = diff / dist;
    return sphere.radius - dist;
  }
  // The centre is inside the box: leave through the nearest face.
  int best = 0;
  float bestGap = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i) {
    float gap = HalfComponent(box.half, i) - std::fabs(local[i]);
    if (gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  }
  normal = box.axis[best] * (local[best] < 0 ? -1.0f : 1.0f);
  return sphere.radius + bestGap;
}

// Separating axes of two oriented boxes; the smallest overlap is the way out.
float BoxBox(const Shape& a, const Shape& b, Vector3& normal) {
  Vector3 t = b.c - a.c;
  float best = std::numeric_limits<float>::max();
  Vector3 bestAxis = Vector3::up();
  auto test = [&](Vector3 axis) {
    float len2 = axis.sqrMagnitude();
    if (len2 < 1e-10f) return true;  // parallel edges: covered by the face axes
    Vector3 l = axis / std::sqrt(len2);
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += std::fabs(Vector3::Dot(a.axis[i], l)) * HalfComponent(a.half, i);
      rb += std::fabs(Vector3::Dot(b.axis[i], l)) * HalfComponent(b.half, i);
    }
    float d = Vector3::Dot(t, l);
    float overlap = ra + rb - std::fabs(d);
    if (overlap < best) {
      best = overlap;
      bestAxis = d > 0 ? -l : l;
    }
    return overlap > -kContactSkin;
  };
  for (int i = 0; i < 3; ++i)
    if (!test(a.axis[i])) return best;
  for (int i = 0; i < 3; ++i)
    if (!test(b.axis[i])) return best;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!test(Vector3::Cross(a.axis[i], b.axis[j]))) return best;
  normal = bestAxis;
  return best;
}

// Whether two oriented boxes overlap, by their separating axes in the frame of `a`; the cheap
// form of BoxBox for triggers, which need no way out.
bool BoxesIntersect(const Shape& a, const Shape& b) {
  constexpr float kEps = 1e-6f;  // keeps near-parallel edges from making up a separating axis
  float r[3][3], ar[3][3], t[3];
  Vector3 d = b.c - a.c;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = Vector3::Dot(a.axis[i], b.axis[j]);
      ar[i][j] = std::fabs(r[i][j]) + kEps;
    }
    t[i] = Vector3::Dot(d, a.axis[i]);
  }
  const float ha[3] = {a.half.x, a.half.y, a.half.z};
  const float hb[3] = {b.half.x, b.half.y, b.half.z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > ha[i] + hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2]) return false;
  for (int j = 0; j < 3; ++j) {
    float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(proj) > ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j] + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
      float rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
      if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

void ComputeShape(const Collider& col, Shape& s) {
  Pose p = WorldPose(*col.gameObject());
  Vector3 scale = Abs(p.scale);
  s.c = p.position + p.rotation * Vector3::Scale(p.scale, col.center);
  if (col.shape() == ColliderShape::Sphere) {
    float r = std::fabs(static_cast<const SphereCollider&>(col).radius);
    s.sphere = true;
    s.radius = r * std::max({scale.x, scale.y, scale.z});
    Vector3 e{s.radius, s.radius, s.radius};
    s.lo = s.c - e;
    s.hi = s.c + e;
    return;
  }
  s.sphere = false;
  s.half = Vector3::Scale(scale, Abs(static_cast<const BoxCollider&>(col).size)) * 0.5f;
  RotationAxes(p.rotation, s.axis);
  Vector3 e{std::fabs(s.axis[0].x) * s.half.x + std::fabs(s.axis[1].x) * s.half.y + std::fabs(s.axis[2].x) * s.half.z,
            std::fabs(s.axis[0].y) * s.half.x + std::fabs(s.axis[1].y) * s.half.y + std::fabs(s.axis[2].y) * s.half.z,
            std::fabs(s.axis[0].z) * s.half.x + std::fabs(s.axis[1].z) * s.half.y + std::fabs(s.axis[2].z) * s.half.z};
  s.lo = s.c - e;
  s.hi = s.c + e;
}

float Penetration(const Shape& a, const Shape& b, Vector3& normal) {
  if (a.sphere && b.sphere) return SphereSphere(a, b, normal);
  if (a.sphere) return SphereBox(a, b, normal);
  if (b.sphere) {
    float d = SphereBox(b, a, normal);
    normal = -normal;
    return d;
  }
  return BoxBox(a, b, normal);
}

bool Intersect(const Shape& a, const Shape& b) {
  if (!a.sphere && !b.sphere) return BoxesIntersect(a, b);
  Vector3 normal;
  return Penetration(a, b, normal) > 0;
}

bool RayShape(const Shape& s, const Ray& ray, float maxDistance, float& distance) {
  if (s.sphere) {
    Vector3 m = ray.origin - s.c;
    float b = Vector3::Dot(m, ray.direction);
    float c = m.sqrMagnitude() - s.radius * s.radius;
    if (c <= 0 || b > 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    distance = -b - std::sqrt(disc);
    return distance <= maxDistance;
  }
  float tMin = 0, tMax = maxDistance;
  bool inside = true;
  Vector3 rel = ray.origin - s.c;
  for (int i = 0; i < 3; ++i) {
    float o = Vector3::Dot(rel, s.axis[i]);
    float d = Vector3::Dot(ray.direction, s.axis[i]);
    float h = HalfComponent(s.half, i);
    if (std::fabs(o) > h) inside = false;
    if (std::fabs(d) < 1e-9f) {
      if (std::fabs(o) > h) return false;
      continue;
    }
    float t1 = (-h - o) / d, t2 = (h - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  if (inside) return false;
  distance = tMin;
  return true;
}

void Grid::Build(const std::vector<int>& items, const std::vector<Shape>& shapes) {
  items_ = &items;
  shapes_ = &shapes;
  large_.clear();
  count_ = items.size();
  if (items.empty()) return;
  lo_ = shapes[items[0]].lo;
  hi_ = shapes[items[0]].hi;
  extents_.clear();
  for (int i : items) {
    const Shape& s = shapes[i];
    lo_ = {std::min(lo_.x, s.lo.x), std::min(lo_.y, s.lo.y), std::min(lo_.z, s.lo.z)};
    hi_ = {std::max(hi_.x, s.hi.x), std::max(hi_.y, s.hi.y), std::max(hi_.z, s.hi.z)};
    extents_.push_back(std::max(s.hi.x - s.lo.x, s.hi.z - s.lo.z));
  }
  // The median item sets the cell, so one huge floor does not make every cell huge.
  auto mid = extents_.begin() + static_cast<std::ptrdiff_t>(extents_.size() / 2);
  std::nth_element(extents_.begin(), mid, extents_.end());
  float span = std::max(hi_.x - lo_.x, hi_.z - lo_.z);
  float cell = std::max({*mid, span / kMaxCells, 1e-3f});
  inverseCell_ = 1.0f / cell;
  nx_ = Cell(hi_.x, lo_.x, kMaxCells) + 1;
  nz_ = Cell(hi_.z, lo_.z, kMaxCells) + 1;
  start_.assign(static_cast<size_t>(nx_ * nz_ + 1), 0);
  for (size_t k = 0; k < items.size(); ++k) {
    int x0, x1, z0, z1;
    Range(shapes[items[k]], x0, x1, z0, z1);
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kLargeCells) continue;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++start_[static_cast<size_t>(z * nx_ + x + 1)];
  }
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  entries_.resize(static_cast<size_t>(start_.back()));
  fill_.assign(start_.begin(), start_.end() - 1);
  for (size_t k = 0; k < items.size(); ++k) {
    int x0, x1, z0, z1;
    Range(shapes[items[k]], x0, x1, z0, z1);
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kLargeCells) {
      large_.push_back(static_cast<int>(k));
      continue;
    }
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        entries_[static_cast<size_t>(fill_[static_cast<size_t>(z * nx_ + x)]++)] = static_cast<int>(k);
  }
  mark_.assign(items.size(), 0);
  query_ = 0;
}

}  // namespace platform::geometry
