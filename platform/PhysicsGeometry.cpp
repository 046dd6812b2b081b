/*
 * Places colliders in the world and answers overlap, way-out and ray questions about them.
 * ComputeShape comes first: it folds the parent chain into a Shape, and the exact tests read
 * nothing but Shapes. Penetration picks a routine by the kinds of the pair, while Intersect has a
 * shorter path for two boxes. RoughBounds gives a looser box without building a Shape. Grid::Build
 * sorts item positions into x/z cells and keeps pointers to the caller's vectors, so those must
 * stay alive and unchanged while the grid is queried.
 */
#include "platform/PhysicsGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::geometry {

namespace {

// Boxes apart by less than this still go through all the axes in BoxBox and get a normal with a
// slightly negative depth.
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
    // The point is scaled, then turned, then shifted; another order would place it elsewhere. A
    // child at x = 1 under an unturned parent of scale 2 at x = 10 lands at 12.
    p.position = r * Vector3::Scale(s, p.position) + at.localPosition();
    p.rotation = r * p.rotation;
    p.scale = Vector3::Scale(s, p.scale);
  }
  return p;
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The axes are the columns of the rotation matrix, and are unit length only if q is. A quarter
// turn about z has z = w = 0.7071, which sends axis[0] to (0, 1, 0).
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
  // Coincident centres give no direction and would divide by zero, so up is used; the depth is
  // then the full sum of the radii.
  normal = dist > 1e-6f ? d / dist : Vector3::up();
  return a.radius + b.radius - dist;
}

// The normal points from the box towards the sphere. With half extent 1, a centre at local x = 3
// and radius 2.5, the closest point is at 1, the distance is 2 and the depth 0.5.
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
  // This is a squared length, so the limit is a distance of 1e-6; below it the direction would be
  // mostly rounding error.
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
  // The centre must first reach the face and then clear it by a radius: a gap of 0.2 with radius
  // 0.5 gives 0.7.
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
    // Cross products of unit axes can be shorter than 1; without normalising, their overlaps would
    // come out too small and win unfairly.
    Vector3 l = axis / std::sqrt(len2);
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += std::fabs(Vector3::Dot(a.axis[i], l)) * HalfComponent(a.half, i);
      rb += std::fabs(Vector3::Dot(b.axis[i], l)) * HalfComponent(b.half, i);
    }
    float d = Vector3::Dot(t, l);
    float overlap = ra + rb - std::fabs(d);
    // Being strict, this keeps the earlier axis on a tie, so face axes win over equal edge axes.
    if (overlap < best) {
      best = overlap;
      // d > 0 means b lies ahead along l, so a has to move backwards to get out.
      bestAxis = d > 0 ? -l : l;
    }
    return overlap > -kContactSkin;
  };
  // Returning early on a separating axis leaves the caller's normal unwritten; it is only
  // meaningful when the depth is above -kContactSkin.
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
  Vector3 d = b.c - a.c;
  // b's axes in a's frame, and the centre offset.
  float r00 = Vector3::Dot(a.axis[0], b.axis[0]), r01 = Vector3::Dot(a.axis[0], b.axis[1]),
        r02 = Vector3::Dot(a.axis[0], b.axis[2]);
  float r10 = Vector3::Dot(a.axis[1], b.axis[0]), r11 = Vector3::Dot(a.axis[1], b.axis[1]),
        r12 = Vector3::Dot(a.axis[1], b.axis[2]);
  float r20 = Vector3::Dot(a.axis[2], b.axis[0]), r21 = Vector3::Dot(a.axis[2], b.axis[1]),
        r22 = Vector3::Dot(a.axis[2], b.axis[2]);
  float t0 = Vector3::Dot(d, a.axis[0]), t1 = Vector3::Dot(d, a.axis[1]), t2 = Vector3::Dot(d, a.axis[2]);
  float q00 = std::fabs(r00) + kEps, q01 = std::fabs(r01) + kEps, q02 = std::fabs(r02) + kEps;
  float q10 = std::fabs(r10) + kEps, q11 = std::fabs(r11) + kEps, q12 = std::fabs(r12) + kEps;
  float q20 = std::fabs(r20) + kEps, q21 = std::fabs(r21) + kEps, q22 = std::fabs(r22) + kEps;
  float a0 = a.half.x, a1 = a.half.y, a2 = a.half.z;
  float b0 = b.half.x, b1 = b.half.y, b2 = b.half.z;
  // Strict, so boxes that just touch count as overlapping.
  auto apart = [](float dist, float reach) { return std::fabs(dist) > reach; };
  // a's faces, b's faces, then the nine edge pairs.
  if (apart(t0, a0 + b0 * q00 + b1 * q01 + b2 * q02)) return false;
  if (apart(t1, a1 + b0 * q10 + b1 * q11 + b2 * q12)) return false;
  if (apart(t2, a2 + b0 * q20 + b1 * q21 + b2 * q22)) return false;
  if (apart(t0 * r00 + t1 * r10 + t2 * r20, a0 * q00 + a1 * q10 + a2 * q20 + b0)) return false;
  if (apart(t0 * r01 + t1 * r11 + t2 * r21, a0 * q01 + a1 * q11 + a2 * q21 + b1)) return false;
  if (apart(t0 * r02 + t1 * r12 + t2 * r22, a0 * q02 + a1 * q12 + a2 * q22 + b2)) return false;
  // The axis here is a.axis[0] x b.axis[0]. It is not normalised, because distance and reach both
  // carry its length. The two crossed axes are perpendicular to it, so a0 and b0 add nothing to
  // the reach.
  if (apart(t2 * r10 - t1 * r20, a1 * q20 + a2 * q10 + b1 * q02 + b2 * q01)) return false;
  if (apart(t2 * r11 - t1 * r21, a1 * q21 + a2 * q11 + b0 * q02 + b2 * q00)) return false;
  if (apart(t2 * r12 - t1 * r22, a1 * q22 + a2 * q12 + b0 * q01 + b1 * q00)) return false;
  if (apart(t0 * r20 - t2 * r00, a0 * q20 + a2 * q00 + b1 * q12 + b2 * q11)) return false;
  if (apart(t0 * r21 - t2 * r01, a0 * q21 + a2 * q01 + b0 * q12 + b2 * q10)) return false;
  if (apart(t0 * r22 - t2 * r02, a0 * q22 + a2 * q02 + b0 * q11 + b1 * q10)) return false;
  if (apart(t1 * r00 - t0 * r10, a0 * q10 + a1 * q00 + b1 * q22 + b2 * q21)) return false;
  if (apart(t1 * r01 - t0 * r11, a0 * q11 + a1 * q01 + b0 * q22 + b2 * q20)) return false;
  if (apart(t1 * r02 - t0 * r12, a0 * q12 + a1 * q02 + b0 * q21 + b1 * q20)) return false;
  return true;
}

}  // namespace

// Fills radius for a sphere and half for a box, never both, so a reused Shape may hold an old
// value in the other; check sphere before reading either. Any kind other than Sphere is cast to
// BoxCollider unchecked.
void ComputeShape(const Collider& col, const GameObject& obj, Shape& s) {
  Pose p = WorldPose(obj);
  Vector3 scale = Abs(p.scale);
  RotationAxes(p.rotation, s.axis);
  // The sign of the scale is kept here, so that mirroring moves the centre to the other side;
  // sizes use the absolute scale instead.
  Vector3 offset = Vector3::Scale(p.scale, col.center);
  s.c = p.position + s.axis[0] * offset.x + s.axis[1] * offset.y + s.axis[2] * offset.z;
  if (col.shape() == ColliderShape::Sphere) {
    float r = std::fabs(static_cast<const SphereCollider&>(col).radius);
    s.sphere = true;
    // The largest scale wins, so the shape stays round: radius 0.5 under scale (1, 3, 2) becomes
    // 1.5.
    s.radius = r * std::max({scale.x, scale.y, scale.z});
    Vector3 e{s.radius, s.radius, s.radius};
    s.lo = s.c - e;
    s.hi = s.c + e;
    return;
  }
  s.sphere = false;
  s.half = Vector3::Scale(scale, Abs(static_cast<const BoxCollider&>(col).size)) * 0.5f;
  // Each world extent adds up what the three turned half axes reach along it. A unit cube turned
  // 45 degrees about y reaches 0.707 in x and z, and still 0.5 in y.
  Vector3 e{std::fabs(s.axis[0].x) * s.half.x + std::fabs(s.axis[1].x) * s.half.y + std::fabs(s.axis[2].x) * s.half.z,
            std::fabs(s.axis[0].y) * s.half.x + std::fabs(s.axis[1].y) * s.half.y + std::fabs(s.axis[2].y) * s.half.z,
            std::fabs(s.axis[0].z) * s.half.x + std::fabs(s.axis[1].z) * s.half.y + std::fabs(s.axis[2].z) * s.half.z};
  s.lo = s.c - e;
  s.hi = s.c + e;
}

void RoughBounds(const Collider& col, const GameObject& obj, Vector3& lo, Vector3& hi) {
  // The transform's own walks skip the maths of parents that are neither turned nor scaled.
  const Transform& t = obj.transform;
  if (col.shape() == ColliderShape::Sphere) {
    RoughSphereBounds(t.position(), t.lossyScale(), col.center, static_cast<const SphereCollider&>(col).radius, lo, hi);
    return;
  }
  const Vector3 p = t.position();
  Vector3 scale = t.lossyScale();
  // Turning moves an offset centre around the position but never further from it.
  float r = Vector3::Scale(scale, col.center).magnitude();
  scale = Abs(scale);
  // Half the diagonal is how far a corner lies from the box centre, so it covers every rotation.
  r += 0.5f * Vector3::Scale(scale, static_cast<const BoxCollider&>(col).size).magnitude();
  lo = p - Vector3{r, r, r};
  hi = p + Vector3{r, r, r};
}

// Scale (2, 1, 1), centre (1, 0, 0) and radius 0.5 give an offset of 2 plus a radius of 1, so the
// box reaches 3 each way from p.
void RoughSphereBounds(Vector3 p, Vector3 scale, Vector3 center, float radius, Vector3& lo, Vector3& hi) {
  float r = Vector3::Scale(scale, center).magnitude();
  scale = Abs(scale);
  r += std::fabs(radius) * std::max({scale.x, scale.y, scale.z});
  lo = p - Vector3{r, r, r};
  hi = p + Vector3{r, r, r};
}

float Penetration(const Shape& a, const Shape& b, Vector3& normal) {
  if (a.sphere && b.sphere) return SphereSphere(a, b, normal);
  if (a.sphere) return SphereBox(a, b, normal);
  if (b.sphere) {
    float d = SphereBox(b, a, normal);
    // SphereBox was called with the pair swapped, so its normal takes b out of a and has to be
    // turned round.
    normal = -normal;
    return d;
  }
  return BoxBox(a, b, normal);
}

bool Intersect(const Shape& a, const Shape& b) {
  if (!a.sphere && !b.sphere) return BoxesIntersect(a, b);
  Vector3 normal;
  // Here touching is not enough, unlike in the box test.
  return Penetration(a, b, normal) > 0;
}

// Needs a unit direction, as the sphere's quadratic leaves out its squared length. Use distance
// only on true: a sphere beyond maxDistance has already written it.
bool RayShape(const Shape& s, const Ray& ray, float maxDistance, float& distance) {
  if (s.sphere) {
    Vector3 m = ray.origin - s.c;
    float b = Vector3::Dot(m, ray.direction);
    float c = m.sqrMagnitude() - s.radius * s.radius;
    // c <= 0 means the ray starts in or on the sphere, and b > 0 that it heads away from the
    // centre.
    if (c <= 0 || b > 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    // The smaller root is the entry point. A centre 5 ahead with radius 1 gives b = -5, c = 24 and
    // disc = 1, so the distance is 4.
    distance = -b - std::sqrt(disc);
    return distance <= maxDistance;
  }
  // The ray is cut down to the stretch that lies between all three pairs of faces; starting from 0
  // and maxDistance drops hits behind the origin or too far away.
  float tMin = 0, tMax = maxDistance;
  bool inside = true;
  Vector3 rel = ray.origin - s.c;
  for (int i = 0; i < 3; ++i) {
    float o = Vector3::Dot(rel, s.axis[i]);
    float d = Vector3::Dot(ray.direction, s.axis[i]);
    float h = HalfComponent(s.half, i);
    if (std::fabs(o) > h) inside = false;
    // A ray parallel to these faces never crosses them, so it misses if it starts outside them,
    // and dividing by d is avoided.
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

// A counting sort: count the entries of each cell, turn the counts into offsets, then place the
// items. Cells hold positions in items, not the slots themselves.
void Grid::Build(const std::vector<int>& items, const std::vector<const Shape*>& shapes) {
  items_ = &items;
  shapes_ = &shapes;
  large_.clear();
  count_ = items.size();
  // Old cells are left as they were here; queries check count_ before touching them.
  if (items.empty()) return;
  lo_ = shapes[0]->lo;
  hi_ = shapes[0]->hi;
  extents_.clear();
  for (const Shape* item : shapes) {
    const Shape& s = *item;
    lo_ = {std::min(lo_.x, s.lo.x), std::min(lo_.y, s.lo.y), std::min(lo_.z, s.lo.z)};
    hi_ = {std::max(hi_.x, s.hi.x), std::max(hi_.y, s.hi.y), std::max(hi_.z, s.hi.z)};
    extents_.push_back(std::max(s.hi.x - s.lo.x, s.hi.z - s.lo.z));
  }
  // The median item sets the cell, so one huge floor does not make every cell huge.
  auto mid = extents_.begin() + static_cast<std::ptrdiff_t>(extents_.size() / 2);
  std::nth_element(extents_.begin(), mid, extents_.end());
  float span = std::max(hi_.x - lo_.x, hi_.z - lo_.z);
  // The span term keeps a side to kMaxCells cells, and 1e-3 avoids dividing by zero for
  // point-sized items. A median of 2 over a span of 640 gives cells of 10.
  float cell = std::max({*mid, span / kMaxCells, 1e-3f});
  inverseCell_ = 1.0f / cell;
  // Cell uses inverseCell_, so that must be set first; Range below in turn needs nx_ and nz_.
  nx_ = Cell(hi_.x, lo_.x, kMaxCells) + 1;
  nz_ = Cell(hi_.z, lo_.z, kMaxCells) + 1;
  // Counts go one place up, so that after summing, cell c owns start_[c] up to start_[c + 1].
  // Counts of 2, 0 and 1 become 0, 2, 2, 3.
  start_.assign(static_cast<size_t>(nx_ * nz_ + 1), 0);
  for (size_t k = 0; k < items.size(); ++k) {
    int x0, x1, z0, z1;
    Range(*shapes[k], x0, x1, z0, z1);
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kLargeCells) continue;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++start_[static_cast<size_t>(z * nx_ + x + 1)];
  }
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  entries_.resize(static_cast<size_t>(start_.back()));
  // These are write cursors that move as cells fill, while start_ keeps the boundaries for
  // queries.
  fill_.assign(start_.begin(), start_.end() - 1);
  for (size_t k = 0; k < items.size(); ++k) {
    int x0, x1, z0, z1;
    Range(*shapes[k], x0, x1, z0, z1);
    // Must match the test in the counting pass, or entries would be written that no room was
    // counted for.
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kLargeCells) {
      large_.push_back(static_cast<int>(k));
      continue;
    }
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        entries_[static_cast<size_t>(fill_[static_cast<size_t>(z * nx_ + x)]++)] = static_cast<int>(k);
  }
  // Query raises query_ before comparing it with a mark, so a zero mark means not visited yet.
  mark_.assign(items.size(), 0);
  query_ = 0;
}

// Expects a built, non-empty grid, as Near and NearCube check. An item may be tested in several
// cells, which does no harm since the first hit ends the search, so no marks are needed.
bool Grid::NearInside(const Vector3& lo, const Vector3& hi) const {
  const auto& shapes = *shapes_;
  auto meets = [&](int k) {
    const Shape& s = *shapes[static_cast<size_t>(k)];
    return lo.x <= s.hi.x && hi.x >= s.lo.x && lo.y <= s.hi.y && hi.y >= s.lo.y && lo.z <= s.hi.z && hi.z >= s.lo.z;
  };
  int x0 = Cell(lo.x, lo_.x, nx_), x1 = Cell(hi.x, lo_.x, nx_);
  int z0 = Cell(lo.z, lo_.z, nz_), z1 = Cell(hi.z, lo_.z, nz_);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      size_t c = static_cast<size_t>(z * nx_ + x);
      for (int e = start_[c]; e < start_[c + 1]; ++e)
        if (meets(entries_[static_cast<size_t>(e)])) return true;
    }
  // Large items were left out of the cells, so they would be missed without this pass.
  for (int k : large_)
    if (meets(k)) return true;
  return false;
}

}  // namespace platform::geometry
