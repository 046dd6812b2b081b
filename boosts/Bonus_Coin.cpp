#include "boosts/Bonus_Coin.h"

#include "core/GameManager.h"
#include "platform/UI.h"
#include "ui/UiManager.h"

namespace paddock {

Bonus_Coin::Bonus_Coin() { BindCall(kDestroy, &Bonus_Coin::Destroy); }

void Bonus_Coin::Awake() {
  if (auto* button = GetComponent<Button>()) button->onClick.AddListener([this] { Bonus_Coin_press(); });
}

void Bonus_Coin::Bonus_Coin_press() {
  // A coin is gone once tapped, even if the release of a second press reaches it this frame.
  if (gameObject()->destroyed()) return;
  UiManager* ui = UiManager::inst;
  if (GetBonusAfterVideo) {
    if (ui) ui->Investment_pnl->SetActive(true);
  } else if (GameManager::inst) {
    const int32_t amount = GameManager::inst->Bonus();
    if (ui) ui->GetReward(std::to_string(amount), "");
    GameManager::TotalCoins() += static_cast<int64_t>(amount);
  }
  Destroy();
}

void Bonus_Coin::Destroy() { world().Destroy(gameObject()); }

}  // namespace paddock
