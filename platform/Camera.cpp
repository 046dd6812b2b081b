/*
 * Converts points between the world, the viewport and the screen, builds the view and projection
 * matrices, and finds a world's main camera. The screen conversions scale by the pixel size and
 * leave the perspective to the viewport ones, which share TanHalfFov and aspect so that both
 * directions agree. Cameras enter the world's registry in OnEnable and leave it in OnDisable or
 * when their object is destroyed; MainOf searches that list from the front.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

namespace platform {

// ---------------------------------------------------------------- Matrix4x4

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[i][k] * o.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector3 a = MultiplyPoint3x4(p);
  float w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
  // A w close to zero is pushed out to 1e-12 with its sign kept, so the division below is never by
  // zero.
  if (std::fabs(w) < 1e-12f) w = w < 0 ? -1e-12f : 1e-12f;
  return a / w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// The translation column is left out, so a direction turns and scales but does not move.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// ---------------------------------------------------------------- Camera

int Camera::pixelWidth() const { return world().screenWidth(); }
int Camera::pixelHeight() const { return world().screenHeight(); }

float Camera::aspect() const {
  int h = pixelHeight();
  // A screen without height counts as square, which avoids a division by zero.
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

float Camera::TanHalfFov() const {
  // A field of view at 0 or 180 degrees has no picture; keep the maths finite.
  float fov = std::clamp(fieldOfView, 1e-3f, 179.9f);
  return std::tan(fov * 0.5f * kDeg2Rad);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = transform();
  Vector3 local = t.rotation().Inverse() * (world - t.position());
  float depth = local.z;
  // A point in the camera's own plane has no screen position; this keeps it finite.
  float d = std::fabs(depth) < 1e-6f ? (depth < 0 ? -1e-6f : 1e-6f) : depth;
  float tanHalf = TanHalfFov();
  // With a 60 degree view the half tangent is about 0.577, so at depth 10 a point 5.77 above the
  // axis lands at y = 1, the top edge. The z returned is the true depth, not the adjusted d, so a
  // negative z still tells the caller that the point is behind the camera, where x and y come out
  // mirrored.
  return {0.5f + 0.5f * local.x / (d * tanHalf * aspect()), 0.5f + 0.5f * local.y / (d * tanHalf), depth};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

namespace {
Vector3 ScreenToViewport(const Camera& cam, Vector3 screen) {
  // A size of at least one pixel keeps the divisions below finite.
  float w = static_cast<float>(std::max(cam.pixelWidth(), 1));
  float h = static_cast<float>(std::max(cam.pixelHeight(), 1));
  return {screen.x / w, screen.y / h, screen.z};
}
}  // namespace

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  const Transform& t = transform();
  float tanHalf = TanHalfFov();
  Vector3 local{(2 * viewport.x - 1) * tanHalf * aspect(), (2 * viewport.y - 1) * tanHalf, 1};
  Quaternion q = t.rotation();
  // Before scaling, local has z = 1, so multiplying by nearClipPlane puts the origin on the near
  // plane, even for points off the axis. Viewport (0.5, 0.5) gives local (0, 0, 1), a ray straight
  // along forward.
  return {t.position() + q * (local * nearClipPlane), (q * local).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewport(*this, screen)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  const Transform& t = transform();
  float tanHalf = TanHalfFov();
  float z = viewport.z;
  // This undoes WorldToViewportPoint: the sideways offsets grow with depth, and at z = 0 any
  // viewport point falls on the camera's position.
  Vector3 local{(2 * viewport.x - 1) * tanHalf * aspect() * z, (2 * viewport.y - 1) * tanHalf * z, z};
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  return ViewportToWorldPoint(ScreenToViewport(*this, screen));
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  Quaternion q = t.rotation();
  Vector3 p = t.position();
  // The camera's axes become the rows, which inverts the rotation without a general matrix
  // inverse. The last column then moves the camera to the origin: unrotated at z = 5, it sees the
  // world origin at z = -5.
  Vector3 axes[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
  Matrix4x4 r;
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = axes[i].x;
    r.m[i][1] = axes[i].y;
    r.m[i][2] = axes[i].z;
    r.m[i][3] = -Vector3::Dot(axes[i], p);
  }
  return r;
}

Matrix4x4 Camera::projectionMatrix() const {
  float f = 1.0f / TanHalfFov();
  float n = nearClipPlane, fa = farClipPlane;
  float range = fa - n;
  if (std::fabs(range) < 1e-6f) range = 1e-6f;
  Matrix4x4 r;
  r.m[0][0] = f / aspect();
  r.m[1][1] = f;
  // With near 1 and far 3 these two entries are 2 and -3: depth 1 gives -1 / 1 = -1 and depth 3
  // gives 3 / 3 = 1. The division is by depth because row 3 copies z into w, so its last entry, 1
  // in a fresh matrix, has to be cleared.
  r.m[2][2] = (fa + n) / range;
  r.m[2][3] = -2 * fa * n / range;
  r.m[3][2] = 1;
  r.m[3][3] = 0;
  return r;
}

void Camera::OnEnable() { world().Service<CameraRegistry>().cameras_.push_back(this); }

void Camera::OnDisable() {
  // FindService may give null, in which case there is no list to leave.
  if (auto* reg = world().FindService<CameraRegistry>()) std::erase(reg->cameras_, this);
}

void CameraRegistry::OnObjectDestroyed(GameObject& obj) {
  // Matching by owner removes all cameras on the object, so the list keeps no pointers to them.
  std::erase_if(cameras_, [&obj](Camera* c) { return c->gameObject() == &obj; });
}

Camera* Camera::MainOf(World& world) {
  auto* reg = world.FindService<CameraRegistry>();
  if (!reg) return nullptr;
  // The first match wins. Disabling a camera and enabling it again puts it at the end of the list,
  // which can change the answer when several carry the tag.
  for (Camera* c : reg->cameras())
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag(kMainCameraTag)) return c;
  return nullptr;
}

Camera* Camera::main() {
  World* w = World::CurrentOrNull();
  return w ? MainOf(*w) : nullptr;
}

}  // namespace platform
