/*
 * Plays the boost and bonus screens with an automatic player and checks that it leaves none of
 * them open. Each test starts the game, adds the player as a component with a policy, then runs
 * frames while reading panel states, label texts and the coin total. Offers and coins that the
 * game would produce by itself are cancelled where a test wants to produce them, and the fixed
 * culture and clock keep texts and times reproducible.
 */
#include "app/lib/AutoPlayer.h"
#include "boosts/Bonus_Coin.h"
#include "boosts/TimedBoost.h"
#include "boosts/Wecomeback_pnl.h"
#include "core/TargetTime.h"
#include "platform/DateTime.h"
#include "platform/UI.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

class AutoPlayerBoostsTest : public GameFixture {
 protected:
  ScopedCulture culture{"en-US"};
  ScopedClock clock{DateTime::FromParts(2024, 3, 10, 14, 0, 0).value()};

  app::AutoPlayer& Player(app::Policy policy) {
    return *world->CreateObject("AutoPlayer")->AddComponent<app::AutoPlayer>(policy);
  }
  bool AnyCoinShown() {
    for (GameObject* c : world->Find("Canvas")->children())
      if (c->activeSelf() && c->GetComponent<Bonus_Coin>()) return true;
    return false;
  }
};

TEST_F(AutoPlayerBoostsTest, GreedyOpensAnOfferOnceAndClosesItsPanelWhenNoVideoComes) {
  keys::PrivacyAccepted() = "Yes";
  StartGame();
  gm().CancelInvoke("ActiveOffer");
  Player(app::Policy::Greedy);
  ui().BootTime->SetActive(true);
  int openings = 0;
  bool wasOpen = false;
  // The offer lasts ten counted seconds and stands still while its panel is open, so 60 * 12
  // frames leave time for the panel and the rest of the count.
  for (int f = 0; f < 60 * 12; ++f) {
    Run(kFrame);
    const bool open = ui().BoostTime_pnl->activeSelf();
    // Adds one only on the frame where the panel goes from closed to open, so a panel that stays
    // up for many frames counts once and a reopened one counts again.
    openings += open && !wasOpen;
    wasOpen = open;
  }
  EXPECT_EQ(openings, 1) << "the offer was taken up once";
  EXPECT_FALSE(ui().BoostTime_pnl->activeSelf()) << "and its panel closed again";
  EXPECT_FALSE(ui().BootTime->activeSelf()) << "the offer ran out instead of being reopened for ever";
}

TEST_F(AutoPlayerBoostsTest, GreedyTapsTheBonusCoinAndCollectsTheReward) {
  keys::PrivacyAccepted() = "Yes";
  GameManager::LevelNo() = 5;
  StartGame();
  gm().CancelInvoke("ActiveOffer");
  gm().CancelInvoke("GanaretBonusCoin");
  Player(app::Policy::Greedy);
  int rewards = 0, investments = 0;
  for (int i = 0; i < 10; ++i) {
    gm().GanaretBonusCoin();
    bool reward = false, investment = false;
    for (int f = 0; f < 120; ++f) {
      Run(kFrame);
      // Latched, because the player closes the panel again before the 120 frames are over.
      reward = reward || ui().GetReward_pnl->activeSelf();
      investment = investment || ui().Investment_pnl->activeSelf();
    }
    rewards += reward;
    investments += investment;
    EXPECT_FALSE(AnyCoinShown()) << "tapped well before the end of its flight";
    EXPECT_FALSE(ui().GetReward_pnl->activeSelf()) << "and the panel it opened collected";
    EXPECT_FALSE(ui().Investment_pnl->activeSelf());
  }
  EXPECT_EQ(rewards + investments, 10);
  EXPECT_GT(rewards, 0);
  EXPECT_EQ(ui().RewardValue_txt->text, "5000 Coins");
}

TEST_F(AutoPlayerBoostsTest, EveryPolicyCollectsTheWelcomeBack) {
  for (app::Policy policy : {app::Policy::Idle, app::Policy::Greedy}) {
    SCOPED_TRACE(std::string(app::PolicyName(policy)));
    store.DeleteAll();
    TargetTime::SetTime(keys::kOffLineGameEarnig, -2, 0, 0);
    StartGame();
    ASSERT_TRUE(ui().WelComeBack_pnl->activeSelf());
    const int32_t coins = ui().WelComeBack_pnl->GetComponent<Wecomeback_pnl>()->Coins;
    const int64_t before = GameManager::TotalCoins();
    Player(policy);
    Run(3);
    EXPECT_FALSE(ui().WelComeBack_pnl->activeSelf());
    // At least, not exactly: the horses may earn as well during the three seconds.
    EXPECT_GE(GameManager::TotalCoins() - before, coins);
    // Quit writes a new quit stamp, which DeleteAll wipes at the top of the next pass before the
    // two-hour one is set.
    world->Quit();
    world.reset();
  }
}

TEST_F(AutoPlayerBoostsTest, IdleClosesEveryPanelOfTheBoostsAndRewards) {
  keys::PrivacyAccepted() = "Yes";
  StartGame();
  gm().CancelInvoke("ActiveOffer");
  gm().CancelInvoke("GanaretBonusCoin");
  Player(app::Policy::Idle);
  GameObject* UiManager::*panels[] = {&UiManager::BoostTime_pnl,       &UiManager::Plus2Hores_pnl,
                                      &UiManager::Twox_Experience_pnl, &UiManager::Reward_pnl,
                                      &UiManager::Investment_pnl,      &UiManager::GetReward_pnl};
  for (GameObject* UiManager::*field : panels) {
    GameObject* panel = ui().*field;
    SCOPED_TRACE(panel->name);
    panel->SetActive(true);
    Run(1);
    EXPECT_FALSE(panel->activeSelf());
  }
}

}  // namespace
}  // namespace paddock::test
