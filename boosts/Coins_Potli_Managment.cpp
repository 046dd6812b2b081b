/*
 * A bag leaves the world in one of two ways: Update removes it unpaid once it is below a fixed
 * height, or its first collision opens it, gives its reward and removes it. DropWaitingBag sets a
 * hidden bag going by activating it.
 */
#include "boosts/Coins_Potli_Managment.h"

#include "core/GameManager.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

void Coins_Potli_Managment::Update() {
  if (transform().position().y < kLostBelowHeight) world().Destroy(gameObject());
}

void Coins_Potli_Managment::OnCollisionEnter(Collision&) {
  // Removal waits for the end of the frame; a bag touching two things at once opens once.
  if (opened_ || gameObject()->destroyed()) return;
  opened_ = true;
  if (IsWhiteEgaleCoinsBag) {
    if (UiManager::inst && UiManager::inst->Investment_pnl) UiManager::inst->Investment_pnl->SetActive(true);
  } else if (GameManager* gm = GameManager::inst) {
    const int32_t amount = gm->Bonus();
    GameManager::TotalCoins() += static_cast<int64_t>(amount);
    gm->EarningCoinsShow(transform().position() + Vector3::up() * kLabelRise, amount);
  }
  world().Destroy(gameObject());
}

bool Coins_Potli_Managment::DropWaitingBag(MapManagment& track) {
  for (GameObject* child : track.gameObject()->children()) {
    // An inactive child counts as waiting, so bags already falling are passed over and one call
    // releases at most one.
    if (child->activeSelf() || child->destroyed() || !child->GetComponent<Coins_Potli_Managment>()) continue;
    child->SetActive(true);
    return true;
  }
  return false;
}

}  // namespace paddock
