/*
 * Moves scene objects per frame or physics step: a camera follows the first horse of the current
 * track, a rotator turns about y, and an image's texture offset grows.
 */
#include "race/SceneMovers.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/UI.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"

namespace paddock {

void CameraMoving::Update() {
  GameManager* gm = GameManager::inst;
  if (!gm || !gm->CurrantMap || gm->CurrantMap->mapData.AllHoresList.empty()) return;
  const Vector3 h = gm->CurrantMap->mapData.AllHoresList[0]->transform().position();
  Transform& t = transform();
  // Placed before LookAt, which must aim from the new position.
  if (MoveWithObject) t.SetPosition(h - t.forward() * temp + Offset);
  if (OnliyRotation) t.LookAt(h);
}

void Rotate::Update() {
  // Kept within a turn: an ever-growing angle loses precision over a long session.
  angle.y = std::fmod(angle.y + kDegreesPerSecond * Time::deltaTime(), 360.0f);
  transform().SetEulerAngles(angle);
}

void ScrollBackGround::FixedUpdate() {
  if (auto* image = GetComponent<Image>()) image->materialOffset = image->materialOffset + Offset;
}

}  // namespace paddock
