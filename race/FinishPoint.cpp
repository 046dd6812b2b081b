#include "race/FinishPoint.h"

#include "boosts/TwoX_Experience.h"
#include "core/GameManager.h"
#include "platform/Effects.h"
#include "platform/Physics.h"
#include "tracks/MapManagment.h"
#include "ui/TutorialHand.h"
#include "ui/UiManager.h"

namespace paddock {

void FinishPoint::OnTriggerEnter(Collider& other) {
  const std::string& tag = other.gameObject()->tag;
  if (tag == MapManagment::kHoresTag || tag == MapManagment::kFastHorseTag || tag == MapManagment::kBlackHorseTag) {
    // The first lesson is watching a horse finish: not one the player could not see, under
    // the privacy notice of the first start or any other open panel.
    if (GameManager::GameTutorial() == 0 && !TutorialHand::Covered(nullptr)) {
      GameManager::GameTutorial() = 1;
      if (UiManager::inst && UiManager::inst->Hand) UiManager::inst->Hand->SetActive(true);
    }
    HoresEarning(false);
  } else if (tag == MapManagment::kBigHorseTag) {
    HoresEarning(true);
  }
}

void FinishPoint::HoresEarning(bool /*Double*/) {
  GameManager& gm = *GameManager::inst;
  if (mapManagment == gm.CurrantMap) {
    const int32_t divisor = GameManager::LevelPrograssValue();
    float step = divisor != 0 ? static_cast<float>(100 / divisor) : 0.0f;
    if (TwoX_Experience::IsActive) step *= 2;
    gm.MainLevelPrograssUp(step);
  }
  // Twice the coin value; the one-minute double earning doubles that again, and the label
  // shows what was paid.
  const int64_t factor = gm.DoubleEarningTime > 0 ? kDoubleEarningFactor : kEarningFactor;
  const int32_t amount = SaturatingMul(mapManagment->mapData.HoresEarnCoin(), factor);
  GameManager::TotalCoins() += static_cast<int64_t>(amount);
  gm.EarningCoinsShow(transform().position() + Vector3::up() * kLabelHeight, amount);
}

void FinishPoint::Update() {
  // Every track, every frame, and the double experience hardly ever starts or ends: only a
  // change is passed on (SetActive does nothing for the state an object already has).
  const bool shown = TwoX_Experience::IsActive;
  if (Ps_right && Ps_right->activeSelf() != shown) Ps_right->SetActive(shown);
  if (Ps_Left && Ps_Left->activeSelf() != shown) Ps_Left->SetActive(shown);
}

void Foot::Awake() {
  if (gameObject()->children().empty()) return;
  effect_ = gameObject()->GetChild(0)->GetComponent<ParticleSystem>();
}

void Foot::OnTriggerEnter(Collider&) {
  if (effect_) effect_->Play();
}

}  // namespace paddock
