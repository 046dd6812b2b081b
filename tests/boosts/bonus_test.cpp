/*
 * Checks how bonus amounts follow from the level, and how they reach the player through coins
 * flying over the canvas and bags falling on the tracks. A plain coin or bag pays into the coin
 * total, while an investment coin or white eagle bag only opens a panel. Tests set the level to
 * fix the expected amount, and those that need a particular coin cancel the repeating call and
 * produce coins by hand. Bag tests set what laps earn to zero before the game starts, so that a
 * change of the total can be traced to a bag.
 */
#include <algorithm>
#include <map>
#include <set>

#include "boosts/Bonus_Coin.h"
#include "boosts/Coins_Potli_Managment.h"
#include "core/TargetTime.h"
#include "platform/Animator.h"
#include "platform/DateTime.h"
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "tracks/PrefabsManager.h"

namespace paddock::test {
namespace {

class BonusTest : public GameFixture {
 protected:
  // Skips coins already marked as destroyed, so a caller may destroy one and draw the next without
  // running a frame in between.
  std::vector<GameObject*> Coins() {
    std::vector<GameObject*> out;
    for (GameObject* c : world->Find("Canvas")->children())
      if (c->activeSelf() && !c->destroyed() && c->GetComponent<Bonus_Coin>()) out.push_back(c);
    return out;
  }
  // Goes through the UI service instead of calling the handler, so a button covered by a panel is
  // not pressed and the result is false.
  bool Click(GameObject* obj) { return world->Service<UIService>().Click(*obj->GetComponent<platform::Button>()); }
};

TEST_F(BonusTest, EachLevelBandPaysItsAmount) {
  StartGame();
  struct Case {
    int32_t level;
    int32_t amount;
  };
  // The expected amount is the level times a factor that grows by band: 1000 for 5 to 9, 2000 for
  // 10 to 19, 10000 for 20 to 40, and 20000 at 41. Level 200000 would give 4,000,000,000, which
  // does not fit in int32_t, so the result stops at INT32_MAX. Zero and negative levels pay
  // nothing.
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
  // Below level 5 the bonus is the level times a drawn whole factor. Level 4 draws from 80 to 399,
  // so it pays between 320 and 1596 in steps of 4.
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
  // The runs by hand came at 75.1 s, which puts the next coin at 125.1 s: at 124.9 s there is none
  // yet, at 125.3 s there is one.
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
      // Calling Bonus again is a valid comparison only because levels 5 and 6 have a fixed amount;
      // below 5 it would draw a new one.
      EXPECT_EQ(gm().Investment, gm().Bonus()) << "drawn when the coin is cloned";
      ASSERT_EQ(ui().Investment_txt->text, "$ " + std::to_string(level) + "K");
      // The next investment coin, untapped or not, replaces the amount.
      level = level == 5 ? 6 : 5;
      // Switching between 5 and 6 makes the expected text alternate between $ 5K and $ 6K, so an
      // amount left over from the previous investment coin fails the check.
      GameManager::LevelNo() = level;
    } else {
      ++plain;
    }
    world->Destroy(coin);
    Run(kFrame);
  }
  // About 350 plain coins are expected; the tolerance accepts roughly 320 to 380, close to three
  // standard deviations.
  EXPECT_NEAR(plain / 500.0, 0.7, 0.06);
  EXPECT_EQ(plain + investment, 500);
  EXPECT_EQ(flights, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(BonusTest, TappingAPlainCoinPaysTheBonusDrawnAtTheTap) {
  StartGame();
  ui().Privacy_pnl->SetActive(false);  // the first start's notice covers the coin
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
  // The level changes while the coin is in the air. An amount fixed at level 3 would be far
  // smaller than the 12 * 2000 = 24000 expected at the tap.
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
  ui().Privacy_pnl->SetActive(false);  // the first start's notice covers the coin
  gm().CancelInvoke("GanaretBonusCoin");
  GameManager::LevelNo() = 5;
  GameObject* coin = nullptr;
  // Three coins in ten are investment coins, so fifty draws without one have a chance of 0.7^50,
  // about two in a hundred million.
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

TEST_F(BonusTest, TheCoinFliesUnderEveryPanelAndATapOnAPanelNeverReachesIt) {
  StartGame();
  gm().CancelInvoke("GanaretBonusCoin");
  GameManager::LevelNo() = 5;
  GameObject* canvas = world->Find("Canvas");
  std::vector<GameObject*> panels;
  for (GameObject* c : canvas->children()) {
    std::string name = c->name;
    // Lower case lets one suffix test match panels whose names end in _pnl as well as _Pnl.
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    if (name.size() > 4 && name.ends_with("_pnl")) panels.push_back(c);
  }
  // Without this floor an empty list would let the sibling check below pass without comparing
  // anything.
  ASSERT_GE(panels.size(), 10u);
  for (bool investment : {false, true}) {
    SCOPED_TRACE(investment ? "investment coin" : "plain coin");
    GameObject* coin = nullptr;
    while (!coin) {
      gm().GanaretBonusCoin();
      GameObject* c = Coins().back();
      if (c->GetComponent<Bonus_Coin>()->GetBonusAfterVideo == investment)
        coin = c;
      else
        world->Destroy(c);
    }
    // Later siblings are drawn on top and take the tap first, so a lower index keeps the coin
    // beneath the panel.
    for (GameObject* p : panels) EXPECT_LT(coin->GetSiblingIndex(), p->GetSiblingIndex()) << p->name;
    Run(0.5);
    auto& service = world->Service<UIService>();
    // The privacy notice of the first start is up: the coin is under it.
    ASSERT_TRUE(ui().Privacy_pnl->activeSelf());
    Vector2 point;
    EXPECT_FALSE(service.FindClickPoint(*coin->GetComponent<platform::Button>(), point));
    ui().Privacy_pnl->SetActive(false);
    ASSERT_TRUE(service.FindClickPoint(*coin->GetComponent<platform::Button>(), point));
    for (GameObject* panel : {ui().Setting_pnl, ui().GetReward_pnl, ui().GiftBox_Pnl}) {
      SCOPED_TRACE(panel->name);
      panel->SetActive(true);
      Run(kFrame);
      const int64_t before = GameManager::TotalCoins();
      service.ClickAt(point);
      EXPECT_FALSE(coin->destroyed());
      EXPECT_EQ(GameManager::TotalCoins(), before);
      EXPECT_FALSE(ui().Investment_pnl->activeSelf());
      panel->SetActive(false);
    }
    Run(kFrame);
    // The coin has flown on during the frames above, so the earlier point may no longer lie on it
    // and is looked up again.
    ASSERT_TRUE(service.FindClickPoint(*coin->GetComponent<platform::Button>(), point));
    EXPECT_TRUE(service.ClickAt(point)) << "with no panel open the tap takes the coin";
    ui().Investment_pnl->SetActive(false);
    ui().GetReward_pnl->SetActive(false);
    ui().Privacy_pnl->SetActive(true);
    // Gives the tapped coin a frame to disappear before the second pass draws its own, with the
    // notice up again as that pass expects.
    Run(kFrame);
  }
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
    // Level 5 has a fixed bonus, so a plain bag pays exactly 5000.
    GameManager::LevelNo() = 5;
  }
  GameObject* Bag(int i, int t = 0) {
    // Looks the bag up by name on each call, for example CoinsBag0, and returns null once the bag
    // has been removed. Call it again after running frames instead of keeping the pointer.
    Transform* tr = track(t).transform().Find("CoinsBag" + std::to_string(i));
    return tr ? tr->gameObject : nullptr;
  }
  // Starts the game and lets the bag waiting on the first track fall.
  void StartAndDrop() {
    // The bags are built from content.tracks when the game starts, so a test must set coinBags
    // before calling this.
    StartGame();
    ASSERT_NE(Bag(0), nullptr);
    EXPECT_FALSE(Bag(0)->activeSelf()) << "a bag waits until it is earned";
    ASSERT_TRUE(Coins_Potli_Managment::DropWaitingBag(track(0)));
    EXPECT_FALSE(Coins_Potli_Managment::DropWaitingBag(track(0))) << "one bag per track";
  }
};

TEST_F(CoinBagTest, APlainBagPaysTheBonusOnItsFirstContactAndIsGone) {
  content.tracks[0].coinBags = {{.position = {0, 12, 0}}};
  StartAndDrop();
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
  StartAndDrop();
  // No investment coin has been drawn yet, so the label must keep whatever text it has before the
  // bag lands.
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
  // So far to the side that the bag meets no ground and makes no contact that would pay.
  content.tracks[0].coinBags = {{.position = {100, 12, 0}}};
  StartAndDrop();
  const int64_t start = GameManager::TotalCoins();
  float lastY = 0;
  for (int f = 0; f < 60 * 10 && Bag(0); ++f) {
    // The height is kept because the bag cannot be asked once it is gone. The last one seen must
    // lie from -100 up to just under -98, which shows that removal came neither late nor early.
    lastY = Bag(0)->transform.position().y;
    ASSERT_GE(lastY, -100) << "removed as soon as it is below -100";
    Run(kFrame);
  }
  EXPECT_EQ(Bag(0), nullptr);
  EXPECT_LT(lastY, -98) << "it fell all the way";
  EXPECT_EQ(GameManager::TotalCoins(), start);
  EXPECT_FALSE(ui().Investment_pnl->activeSelf());
}

// The shipped content on one save, the horses paying nothing: whatever the coin total gains
// is a reward.
class ShippedBagTest : public CoinBagTest {
 protected:
  ScopedCulture culture{"en-US"};
  ScopedClock clock{DateTime::FromParts(2024, 3, 10, 14, 0, 0).value()};

  // Replaces the base set-up without calling it: that one silences only Track1 and picks level 5,
  // while the shipped content has its own track names.
  void SetUp() override {
    content = scenes::LoadGameContent(PADDOCK_SOURCE_DIR "/content");
    for (const auto& t : content.tracks) {
      IntPref(t.MapName + keys::track::kHoresEarnCoin) = 0;
      ASSERT_FALSE(t.coinBags.empty());
    }
    GameManager::LevelNo() = 20;  // every bonus pays 200000
  }
  // The quit stamp, `hours` before now.
  void Away(int hours) { TargetTime::SetTime(keys::kOffLineGameEarnig, -hours, 0, 0); }
  void CloseWelcomeBack() {
    ASSERT_TRUE(ui().WelComeBack_pnl->activeSelf());
    ui().WelComeBack_pnl->SetActive(false);
  }
};

TEST_F(ShippedBagTest, StartsInARowPayNothingBeyondWhatTheHorsesEarn) {
  StartGame();
  FlagPref(content.tracks[1].MapName + keys::track::kThisIslocked, true) = false;  // two tracks owned
  GameManager::TotalCoins() = 1000;
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    Restart(static_cast<uint64_t>(start + 2));
    EXPECT_FALSE(ui().WelComeBack_pnl->activeSelf());
    Run(3);
    EXPECT_EQ(GameManager::TotalCoins(), 1000);
  }
}

TEST_F(ShippedBagTest, AnHourAwayDropsOneBagOnTheTrackInViewWhenTheWelcomeBackCloses) {
  StartGame();
  FlagPref(content.tracks[1].MapName + keys::track::kThisIslocked, true) = false;
  GameManager::TotalCoins() = 1000;
  world->Quit();  // writes the quit stamp, which is then moved an hour back
  world.reset();
  Away(1);
  StartGame(2);
  Run(3);
  EXPECT_EQ(GameManager::TotalCoins(), 1000) << "nothing falls while the panel is up";
  // Hiding the panel directly does not collect its own reward, so the total rises from 1000 by the
  // bag's 200000 and nothing else.
  CloseWelcomeBack();
  EXPECT_TRUE(Bag(0)->activeSelf());
  EXPECT_FALSE(Bag(0, 1)->activeSelf()) << "only the track in view";
  Run(4);
  EXPECT_EQ(GameManager::TotalCoins(), 1000 + 200000) << "one bag, once";
  EXPECT_EQ(Bag(0), nullptr);
}

TEST_F(ShippedBagTest, BuyingATrackDropsItsBagOnce) {
  StartGame();
  ASSERT_GE(GameManager::LevelNo(), content.tracks[1].UnlockAfterLevel);
  // Can be read in advance because level 20 pays a fixed amount, not a drawn one.
  const int32_t bonus = gm().Bonus();
  const int64_t price = content.tracks[1].UnlockPrice_;
  // Holding exactly the price leaves zero after the purchase, so the total afterwards is the bag's
  // bonus alone.
  GameManager::TotalCoins() = price;
  ui().MapUnlock_btn_press(1);
  ASSERT_FALSE(track(1).mapData.ThisIslocked());
  Run(4);
  EXPECT_EQ(GameManager::TotalCoins(), bonus);
  EXPECT_EQ(Bag(0, 1), nullptr);
  ui().MapUnlock_btn_press(1);  // a second press only selects it
  Run(4);
  EXPECT_EQ(GameManager::TotalCoins(), bonus);
}

}  // namespace
}  // namespace paddock::test
