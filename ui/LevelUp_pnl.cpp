/*
 * Ties the level-up rewards to the panel's visibility: showing it raises the stored divisor, and
 * hiding it pays the bonus and a gift box, then moves on the rating prompt and the tutorial.
 */
#include "ui/LevelUp_pnl.h"

#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "ui/UiManager.h"

namespace paddock {

void LevelUp_pnl::Awake() {
  RequireSceneReferences(*this, "LevelUp_pnl",
                         {PADDOCK_REF(LevelUpPnl_Level_txt), PADDOCK_REF(Bonus_txt), PADDOCK_REF(NewTrack_txt),
                          PADDOCK_REF(Map_ic), PADDOCK_REF(Lock_ic), PADDOCK_REF(LevelUpPnl_LevelUp_slider)});
}

void LevelUp_pnl::OnEnable() {
  IntPref divisor = GameManager::LevelPrograssValue();
  // The limit is tested before the step, so 96 still becomes 99, and 99 then stays.
  if (divisor <= kDivisorRaiseUpTo) divisor += kDivisorStep;
}

void LevelUp_pnl::OnDisable() {
  // Paid before the coin effect starts, since CoinFeedback takes that start as the sign of a
  // payment.
  GameManager::TotalCoins() += static_cast<int64_t>(Bonus);
  GameManager::GiftBoxCounter() += 1;
  // The panel may go with the scene, after the game manager or the main screen.
  if (GameManager* gm = GameManager::inst; gm) gm->Coins_PS->Play();
  UiManager* ui = UiManager::inst;
  if (GameManager::LevelNo() == kRateUsLevel && ui) ui->RateUs_pnl->SetActive(true);
  // Leaving step 2 here means later closings do not show the hand again.
  if (GameManager::GameTutorial() == 2) {
    GameManager::GameTutorial() = 3;
    if (ui) ui->Hand->SetActive(true);
  }
}

void LevelUp_pnl::OnCloned(const CloneMap& map) {
  map.Remap(LevelUpPnl_Level_txt);
  map.Remap(Bonus_txt);
  map.Remap(NewTrack_txt);
  map.Remap(Map_ic);
  map.Remap(Lock_ic);
  map.Remap(LevelUpPnl_LevelUp_slider);
}

}  // namespace paddock
