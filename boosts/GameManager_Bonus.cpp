// The bonus amount by player level and the bonus coin that flies across the screen.
#include "boosts/Bonus_Coin.h"
#include "core/AbbrevationUtility.h"
#include "core/GameManager.h"
#include "platform/Animator.h"
#include "platform/UI.h"
#include "tracks/PrefabsManager.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
const CallName kNextBonusCoin(GameManager::kGanaretBonusCoin);
constexpr float kBonusCoinPeriod = 50;
// Seven draws in ten give a plain coin, the rest an investment coin.
constexpr int kDrawCount = 10;
constexpr int kLastPlainDraw = 6;
// The coin flies over the main screen, which is the canvas.
constexpr const char* kMainScreen = "Canvas";

struct Band {
  int32_t lowestLevel;
  int32_t perLevel;
};
// From the top band down; the levels below the last band draw their amount.
constexpr Band kBands[] = {{41, 20000}, {20, 10000}, {10, 2000}, {5, 1000}};
constexpr int32_t kLowDrawFrom = 20;
constexpr int32_t kLowDrawTo = 100;  // excluded
}  // namespace

int32_t GameManager::Bonus() const {
  const int32_t level = LevelNo();
  for (const Band& b : kBands)
    if (level >= b.lowestLevel) return SaturatingMul(b.perLevel, level);
  // A level below 1 only comes from a damaged save; it earns nothing rather than a debt.
  if (level < 1) return 0;
  const int32_t m = world().random().Range(kLowDrawFrom * level, kLowDrawTo * level);
  return m * level;
}

void GameManager::GanaretBonusCoin() {
  CancelInvoke(kNextBonusCoin);
  Invoke(kNextBonusCoin, kBonusCoinPeriod);

  const bool plain = world().random().Range(0, kDrawCount) <= kLastPlainDraw;
  if (!plain) {
    Investment = Bonus();
    if (UiManager::inst && UiManager::inst->Investment_txt)
      UiManager::inst->Investment_txt->text =
          "$ " + AbbrevationUtility::AbbreviateNumber(static_cast<float>(Investment));
  }
  PrefabsManager* prefabs = PrefabsManager::inst;
  GameObject* screen = world().Find(kMainScreen);
  if (!prefabs || !prefabs->Bonus_Coin || !screen) return;
  GameObject* coin = world().Instantiate(*prefabs->Bonus_Coin, screen);
  // The coin flies over the main screen and under every panel, where its template waits: a
  // tap on an open panel never reaches it.
  if (prefabs->Bonus_Coin->parent() == screen) coin->SetSiblingIndex(prefabs->Bonus_Coin->GetSiblingIndex() + 1);
  if (auto* anim = coin->GetComponent<Animator>())
    anim->SetInteger(Bonus_Coin::kNoOfAnim, world().random().Range(1, Bonus_Coin::kFlightCount + 1));
  if (auto* c = coin->GetComponent<Bonus_Coin>()) c->GetBonusAfterVideo = !plain;
  coin->SetActive(true);
}

}  // namespace paddock
