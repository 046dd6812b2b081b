// The reward dispatch: each key grants exactly its row, and any other key nothing.
#include <optional>

#include "ads/AdsFixture.h"
#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "boosts/Wecomeback_pnl.h"
#include "platform/Effects.h"
#include "ui/LevelUp_pnl.h"

namespace paddock::test {
namespace {

constexpr int32_t kWelcomeCoins = 1000;
constexpr int32_t kInvestment = 700;
constexpr int32_t kLevelUpBonus = 450;

// What a grant changed, as the player sees it.
struct Effect {
  int64_t coins = 0;
  int32_t giftBoxes = 0;
  bool doubleEarning = false;  // a minute more of double earning
  bool twoX = false, boostTime = false, twoHorses = false;
  bool welcomeHidden = false, investmentHidden = false, levelUpHidden = false, rewardHidden = false;
  bool operator==(const Effect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Effect& e) {
  return os << "{coins " << e.coins << ", gifts " << e.giftBoxes << ", 2xEarn " << e.doubleEarning << ", 2xExp "
            << e.twoX << ", boost " << e.boostTime << ", +2 " << e.twoHorses
            << ", hidden welcome/invest/levelup/reward " << e.welcomeHidden << e.investmentHidden << e.levelUpHidden
            << e.rewardHidden << "}";
}

class RewardDispatchTest : public AdsFixture {
 protected:
  GameObject* levelUp() { return ui().levelUp_Pnl ? ui().levelUp_Pnl->gameObject() : nullptr; }

  // Every panel a grant might hide is open, each with its amount, before the video.
  void OpenEveryOffer() {
    ui().WelComeBack_pnl->SetActive(true);
    ui().Investment_pnl->SetActive(true);
    ui().Reward_pnl->SetActive(true);
    if (GameObject* p = levelUp()) p->SetActive(true);
    Run(kFrame);  // the panels' first frame works out their own amounts; ours replace them
    ui().WelComeBack_pnl->GetComponent<Wecomeback_pnl>()->Coins = kWelcomeCoins;
    gm().Investment = kInvestment;
    if (ui().levelUp_Pnl) ui().levelUp_Pnl->Bonus = kLevelUpBonus;
  }

  // Watches a video under `key` (none: Key never set) and reports what changed in that frame.
  Effect Grant(std::optional<std::string> key) {
    StartGame();
    gm().CancelInvoke();  // no offers drawn meanwhile
    OpenEveryOffer();
    LoadVideo();
    const int64_t coins = GameManager::TotalCoins();
    const int32_t gifts = GameManager::GiftBoxCounter();
    const float doubleEarning = gm().DoubleEarningTime;
    if (key) {
      ui().ShowRewardedVideo(*key);
    } else {
      am().rewardedAd->Show();  // a video shown by no panel
    }
    net().Open();
    net().EarnReward();
    net().Close();
    Run(kFrame);
    Effect e;
    e.coins = GameManager::TotalCoins() - coins;
    e.giftBoxes = GameManager::GiftBoxCounter() - gifts;
    e.doubleEarning = gm().DoubleEarningTime > doubleEarning + 59;
    e.twoX = TwoX_Experience::IsActive;
    e.boostTime = BootTime_Managment::IsActive;
    e.twoHorses = Plus_2_Hores_Managment::TimerCounter > 0;
    e.welcomeHidden = !ui().WelComeBack_pnl->activeSelf();
    e.investmentHidden = !ui().Investment_pnl->activeSelf();
    e.rewardHidden = !ui().Reward_pnl->activeSelf();
    e.levelUpHidden = levelUp() && !levelUp()->activeSelf();
    return e;
  }
};

TEST_F(RewardDispatchTest, EachKeyGrantsExactlyItsRowAndNearMissesGrantNothing) {
  struct Row {
    std::optional<std::string> key;
    Effect expected;
  };
  const Row rows[] = {
      {"DoubleEarning_1Min", {.doubleEarning = true, .rewardHidden = true}},
      {"2xExperiene", {.twoX = true}},
      {"Investment", {.coins = kInvestment, .investmentHidden = true}},
      {"BoostTime", {.boostTime = true}},
      // The grant pays once and hiding the panel pays again: twice the offline reward.
      {"2xWelcomeBack", {.coins = 2 * kWelcomeCoins, .welcomeHidden = true}},
      // The same for the level-up panel's bonus and gift box.
      {"2xLevelUp", {.coins = 2 * kLevelUpBonus, .giftBoxes = 2, .levelUpHidden = true}},
      {"+2Hores", {.twoHorses = true}},
      {"2xExperience", {}},
      {"+2hores", {}},
      {"boosttime", {}},
      {"DoubleEarning_1Min ", {}},
      {"", {}},
      {std::nullopt, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key ? "\"" + *row.key + "\"" : "no key");
    EXPECT_EQ(Grant(row.key), row.expected);
    const bool granted = !(row.expected == Effect{});
    EXPECT_EQ(am().rewardsGranted.size(), granted ? 1u : 0u);
    if (granted) {
      EXPECT_EQ(am().rewardsGranted.begin()->second, 1);
    }
    world->Quit();
    world.reset();
  }
}

TEST_F(RewardDispatchTest, TheInvestmentSparklesItsCoins) {
  Grant("Investment");
  ASSERT_NE(gm().Coins_PS, nullptr);
  EXPECT_TRUE(gm().Coins_PS->isPlaying());
}

TEST_F(RewardDispatchTest, TheTwoHorsesJoinEveryUnlockedTrack) {
  Grant("+2Hores");
  Run(3);
  int temp = 0;
  for (const HoresController* h : track(0).mapData.AllHoresList) temp += h->TempHores;
  EXPECT_EQ(temp, 2);
}

}  // namespace
}  // namespace paddock::test
