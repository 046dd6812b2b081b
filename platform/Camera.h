// Perspective cameras and the conversions between the world and the screen.
//
// Camera space: x right, y up, z forward along the camera's transform, as in the world.
// Screen space: pixels of the world's screen, origin bottom-left; a screen point's z is the depth
// along the camera's forward in world units. Viewport space: the screen scaled to 0..1.
// Only the camera's position and rotation matter; its scale is ignored.
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace platform {

// Row-major 4×4 matrix acting on column vectors (p' = M p).
struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 identity() { return {}; }
  Matrix4x4 operator*(const Matrix4x4& o) const;
  // Full transform with the division by w (a projection).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform: the last row is taken as (0, 0, 0, 1).
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // Screen width over height, from the world's screen.
  float aspect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  // The ray from the near plane through the screen point (its z is ignored).
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;
  // The world point under the screen point at depth screen.z along forward.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;

  // For the renderer: world to camera space, and camera space to clip space, where the
  // depth from near to far maps to -1..1 after the division by w (w = depth).
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  // The first live camera, in the order they were enabled, on an object tagged "MainCamera".
  static Camera* main();
  static Camera* MainOf(World& world);
  static constexpr const char* kMainCameraTag = "MainCamera";

  void OnEnable() override;
  void OnDisable() override;

 private:
  float TanHalfFov() const;
};

// The live cameras of a world, in the order they were enabled.
class CameraRegistry : public EngineService {
 public:
  explicit CameraRegistry(World&) {}
  const std::vector<Camera*>& cameras() const { return cameras_; }
  void OnObjectDestroyed(GameObject& obj) override;

 private:
  friend class Camera;
  std::vector<Camera*> cameras_;
};

}  // namespace platform
