// Small movers of the scene: the follow camera, two rotators and a scrolling background.
#pragma once

#include "core/Engine.h"

namespace paddock {

// Follows the first horse of the current track.
class CameraMoving : public Component {
 public:
  Vector3 Offset{};
  float temp = 10;  // distance behind the horse along the camera's own forward
  bool MoveWithObject = true;
  bool OnliyRotation = true;

  void Update() override;
};

// Turns by a fixed amount per physics step about its own axes.
class Rotation : public Component {
 public:
  Vector3 Diraction{};  // degrees per step about x, y, z

  void FixedUpdate() override { transform().Rotate(Diraction); }
};

// Spins about the vertical axis at 100 degrees per second, keeping its other angles.
class Rotate : public Component {
 public:
  static constexpr float kDegreesPerSecond = 100;
  Vector3 angle{};

  void Start() override { angle = transform().eulerAngles(); }
  void Update() override;
};

// Scrolls the texture of the image on its object by a fixed step per physics step.
class ScrollBackGround : public Component {
 public:
  Vector2 Offset{};

  void FixedUpdate() override;
};

}  // namespace paddock
