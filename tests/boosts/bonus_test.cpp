#include <map>
#include <set>

#include "boosts/Bonus_Coin.h"
#include "boosts/Coins_Potli_Managment.h"
#include "platform/Animator.h"
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "tracks/PrefabsManager.h"

namespace paddock::test {
namespace {

class BonusTest : public GameFixture {
 protected:
  std::vector<GameObject*> Coins() {
    std::vector<GameObject*> out;
    for (GameObject* c : world->Find("Canvas")->children())
      if (c->activeSelf() && c->GetComponent<Bonus_Coin>()) out.push_back(c);
    return out;
  }
  bool Click(GameObject* obj) { return world->Service<UIService>().Click(*obj->GetComponent<platform::Button>()); }
};

TEST_F(BonusTest, EachLevelBandPaysItsAmount) {
  StartGame();
  struct Case {
    int32_t level;
    int32_t amount;
  };
  const Case cases[] = {{5, 5000},    {9, 9000},    {10, 20000},         {19, 38000}, {20, 200000},
                        {40, 400000}, {41, 820000}, {200000, INT32_MAX}, {0, 0},      {-3, 0}};
  for (const Case& c : cases) {
    GameManager::LevelNo() = c.level;
    EXPECT_EQ(gm().Bonus(), c.amount) << "level " << c.level;
  }
}

TEST_F(BonusTest, LowLevelsDrawTheirAmount) {
  StartGame(7);
  struct Case {
    int32_t level;
    int32_t lowest, highest;
  };
  const Case cases[] = {{1, 20, 99}, {2, 2 * 40, 2 * 199}, {4, 4 * 80, 4 * 399}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    GameManager::LevelNo() = c.level;
    std::set<int32_t> seen;
    for (int i = 0; i < 4000; ++i) {
      const int32_t b = gm().Bonus();
      ASSERT_GE(b, c.lowest);
      ASSERT_LE(b, c.highest);
      ASSERT_EQ(b % c.level, 0);
      seen.insert(b);
    }
    EXPECT_EQ(*seen.begin(), c.lowest) << "both ends are reached";
    EXPECT_EQ(*seen.rbegin(), c.highest);
  }
}

TEST_F(BonusTest, ACoinComesEveryFiftySecondsAndEachRunReschedulesTheNext) {
  StartGame();
  Run(49.9);
  EXPECT_TRUE(Coins().empty());
  Run(0.2);
  EXPECT_EQ(Coins().size(), 1u);
  Run(25);
  EXPECT_TRUE(Coins().empty()) << "the first has flown by";
  // Run twice by hand at 75 s: two coins now, and one pending call, 50 s after the last run.
  gm().GanaretBonusCoin();
  gm().GanaretBonusCoin();
  EXPECT_EQ(Coins().size(), 2u);
  Run(25);
  EXPECT_TRUE(Coins().empty()) << "the call due at 100 s was cancelled";
  Run(24.8);
  EXPECT_TRUE(Coins().empty());
  Run(0.4);
  EXPECT_EQ(Coins().size(), 1u);
}

TEST_F(BonusTest, SevenCoinsInTenArePlainAndEveryInvestmentCoinSetsTheAmount) {
  StartGame(3);
  gm().CancelInvoke("GanaretBonusCoin");
  GameManager::LevelNo() = 5;
  int plain = 0, investment = 0;
  std::set<int> flights;
  int32_t level = 5;
  for (int i = 0; i < 500; ++i) {
    gm().GanaretBonusCoin();
    std::vector<GameObject*> coins = Coins();
    ASSERT_EQ(coins.size(), 1u);
    GameObject* coin = coins[0];
    flights.insert(coin->GetComponent<Animator>()->GetInteger(Bonus_Coin::kNoOfAnim));
    if (coin->GetComponent<Bonus_Coin>()->GetBonusAfterVideo) {
      ++investment;
      EXPECT_EQ(gm().Investment, gm().Bonus()) << "drawn when the coin is cloned";
      ASSERT_EQ(ui().Investment_txt->text, "$ " + std::to_string(level) + "K");
      // The next investment coin, untapped or not, replaces the amount.
      level = level == 5 ? 6 : 5;
      GameManager::LevelNo() = level;
    } else {
      ++plain;
    }
    world->Destroy(coin);
    Run(kFrame);
  }
  EXPECT_NEAR(plain / 500.0, 0.7, 0.06);
  EXPECT_EQ(plain + investment, 500);
  EXPECT_EQ(flights, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(BonusTest, TappingAPlainCoinPaysTheBonusDrawnAtTheTap) {
  StartGame();
  gm().CancelInvoke("GanaretBonusCoin");
  GameManager::LevelNo() = 3;  // a drawn amount, to tell a tap-time draw from a clone-time one
  GameObject* coin = nullptr;
  for (int i = 0; i < 50 && !coin; ++i) {
    gm().GanaretBonusCoin();
    GameObject* c = Coins().back();
    if (!c->GetComponent<Bonus_Coin>()->GetBonusAfterVideo)
      coin = c;
    else
      world->Destroy(c);
  }
  ASSERT_NE(coin, nullptr);
  GameManager::LevelNo() = 12;
  Run(0.5);
  const int64_t before = GameManager::TotalCoins();
  ASSERT_TRUE(Click(coin));
  EXPECT_EQ(GameManager::TotalCoins() - before, 24000);
  EXPECT_TRUE(ui().GetReward_pnl->activeSelf());
  EXPECT_EQ(ui().RewardValue_txt->text, "24000 Coins") << "plain digits, not abbreviated";
  EXPECT_EQ(ui().RewardMsg_txt->text, "");
  Run(kFrame);
  EXPECT_TRUE(Coins().empty()) << "the coin removes itself";
}

TEST_F(BonusTest, TappingAnInvestmentCoinOpensThePanelAndPaysNothing) {
  StartGame();
  gm().CancelInvoke("GanaretBonusCoin");
  GameManager::LevelNo() = 5;
  GameObject* coin = nullptr;
  for (int i = 0; i < 50 && !coin; ++i) {
    gm().GanaretBonusCoin();
    GameObject* c = Coins().back();
    if (c->GetComponent<Bonus_Coin>()->GetBonusAfterVideo)
      coin = c;
    else
      world->Destroy(c);
  }
  ASSERT_NE(coin, nullptr);
  Run(0.5);
  const int64_t before = GameManager::TotalCoins();
  ASSERT_TRUE(Click(coin));
  EXPECT_EQ(GameManager::TotalCoins(), before);
  EXPECT_TRUE(ui().Investment_pnl->activeSelf());
  EXPECT_EQ(ui().Investment_txt->text, "$ 5K");
  Run(kFrame);
  EXPECT_TRUE(Coins().empty());
}

TEST_F(BonusTest, ACoinThatFliesByUntouchedRemovesItselfAtTheEndOfItsFlight) {
  StartGame();
  gm().CancelInvoke("GanaretBonusCoin");
  gm().GanaretBonusCoin();
  ASSERT_EQ(Coins().size(), 1u);
  Run(content.bonusCoin.flightSeconds - 0.5);
  EXPECT_EQ(Coins().size(), 1u);
  Run(1);
  EXPECT_TRUE(Coins().empty());
}

class CoinBagTest : public BonusTest {
 protected:
  void SetUp() override {
    // Laps pay nothing here, so every coin comes from a bag.
    IntPref(std::string("Track1") + keys::track::kHoresEarnCoin) = 0;
    GameManager::LevelNo() = 5;
  }
  GameObject* Bag(int i) {
    Transform* t = track(0).transform().Find("CoinsBag" + std::to_string(i));
    return t ? t->gameObject : nullptr;
  }
};

TEST_F(CoinBagTest, APlainBagPaysTheBonusOnItsFirstContactAndIsGone) {
  content.tracks[0].coinBags = {{.position = {0, 12, 0}}};
  StartGame();
  ASSERT_NE(Bag(0), nullptr);
  const int64_t start = GameManager::TotalCoins();
  Run(0.5);
  EXPECT_EQ(GameManager::TotalCoins(), start) << "still falling";
  Run(2.5);
  EXPECT_EQ(GameManager::TotalCoins() - start, 5000);
  EXPECT_EQ(Bag(0), nullptr);
  Run(5);
  EXPECT_EQ(GameManager::TotalCoins() - start, 5000) << "paid once";
}

TEST_F(CoinBagTest, AWhiteEagleBagBeforeAnyInvestmentCoinShowsThePanelAsTheSceneSetsIt) {
  content.tracks[0].coinBags = {{.position = {0, 12, 0}, .IsWhiteEgaleCoinsBag = true}};
  StartGame();
  const std::string label = ui().Investment_txt->text;
  const int64_t start = GameManager::TotalCoins();
  Run(3);
  EXPECT_EQ(Bag(0), nullptr);
  EXPECT_TRUE(ui().Investment_pnl->activeSelf());
  EXPECT_EQ(ui().Investment_txt->text, label);
  EXPECT_EQ(gm().Investment, 0) << "what its video would add";
  EXPECT_EQ(GameManager::TotalCoins(), start);
}

TEST_F(CoinBagTest, ABagThatFallsOffTheWorldPaysNothingAndDisappears) {
  content.tracks[0].coinBags = {{.position = {100, 12, 0}}};
  StartGame();
  const int64_t start = GameManager::TotalCoins();
  ASSERT_NE(Bag(0), nullptr);
  float lastY = 0;
  for (int f = 0; f < 60 * 10 && Bag(0); ++f) {
    lastY = Bag(0)->transform.position().y;
    ASSERT_GE(lastY, -100) << "removed as soon as it is below -100";
    Run(kFrame);
  }
  EXPECT_EQ(Bag(0), nullptr);
  EXPECT_LT(lastY, -98) << "it fell all the way";
  EXPECT_EQ(GameManager::TotalCoins(), start);
  EXPECT_FALSE(ui().Investment_pnl->activeSelf());
}

TEST_F(CoinBagTest, TheShippedContentPlacesBagsThatLandOnTheFirstTrack) {
  content = scenes::LoadGameContent(PADDOCK_SOURCE_DIR "/content");
  ASSERT_FALSE(content.tracks[0].coinBags.empty());
  IntPref(content.tracks[0].MapName + keys::track::kHoresEarnCoin) = 0;
  StartGame();
  Run(5);
  for (size_t i = 0; i < content.tracks[0].coinBags.size(); ++i) EXPECT_EQ(Bag(static_cast<int>(i)), nullptr) << i;
  EXPECT_GE(GameManager::TotalCoins(), 8 + 5000) << "the plain bag paid";
}

}  // namespace
}  // namespace paddock::test
