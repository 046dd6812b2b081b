// What a player meets around the panels: the whole track button, Escape, the labels that say
// where things stand, and a link that finds no browser.
#include <functional>

#include "boosts/Wecomeback_pnl.h"
#include "core/PrefKeys.h"
#include "core/TargetTime.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "platform/UIService.h"
#include "support/GameFixture.h"
#include "ui/AudioManager.h"
#include "ui/CoinFeedback.h"
#include "ui/GameSounds.h"
#include "ui/LevelUp_pnl.h"
#include "ui/PanelMarks.h"

namespace paddock::test {
namespace {

class RoughEdgesTest : public GameFixture {
 protected:
  void SetUp() override {
    DefaultDevice().Clear();
    StartGame();
    ui().Privacy_pnl->SetActive(false);
    Run(kFrame);
  }
  void TearDown() override {
    DefaultDevice().Clear();
    GameFixture::TearDown();
  }
  UIService& interface() { return world->Service<UIService>(); }
  // A press and release on the upper part of a track's button, away from its buy control.
  bool TapTrackIcon(int i) {
    Button* b = ui().AllLevel_btn_List[static_cast<size_t>(i)];
    const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
    const bool fired = interface().ClickAt({r.center().x, r.y + r.height * 0.85f});
    Run(kFrame);
    return fired;
  }
  GameObject* Find(const char* name) { return world->Find(name); }
};

TEST_F(RoughEdgesTest, TheWholeLockedTrackButtonBuysAndTheRulesOfBuyingHold) {
  struct Case {
    const char* what;
    int32_t level;
    int64_t coins;
    bool bought, pricePanel;
  };
  const Case cases[] = {
      {"enough coins", 5, 5000, true, false},
      {"one coin short", 5, 1999, false, true},
      {"level not reached", 4, 5000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    ui().Privacy_pnl->SetActive(false);
    track(1).mapData.ThisIslocked() = true;
    GameManager::LevelNo() = c.level;
    GameManager::TotalCoins() = c.coins;
    ui().NotEnufeCoins_pnl->SetActive(false);
    ui().UpdateValue_Map_btn();
    Run(kFrame);
    TapTrackIcon(1);
    EXPECT_EQ(!track(1).mapData.ThisIslocked(), c.bought);
    EXPECT_EQ(gm().CurrantMap == &track(1), c.bought);
    EXPECT_EQ(GameManager::TotalCoins(), c.bought ? c.coins - track(1).mapData.UnlockPrice_ : c.coins);
    EXPECT_EQ(ui().NotEnufeCoins_pnl->activeSelf(), c.pricePanel);
  }
  // Owned, the same tap selects it, and never charges again.
  GameManager::LevelNo() = 5;
  track(1).mapData.ThisIslocked() = false;
  ui().UpdateValue_Map_btn();
  ui().SelectedMap(0);
  GameManager::TotalCoins() = 5000;
  Run(kFrame);
  EXPECT_TRUE(TapTrackIcon(1));
  EXPECT_EQ(gm().CurrantMap, &track(1));
  EXPECT_EQ(GameManager::TotalCoins(), 5000);
}

TEST_F(RoughEdgesTest, EscapeClosesTheTopmostClosablePanelElseOpensTheSettings) {
  ui().Escape_press();
  Run(kFrame);
  EXPECT_TRUE(ui().Setting_pnl->activeSelf()) << "nothing open: the settings";
  ui().Escape_press();
  Run(kFrame);
  EXPECT_FALSE(ui().Setting_pnl->activeSelf()) << "the second Escape closes them";

  // The gift box stands over the collection: the first Escape closes it, the second the collection.
  GameManager::GiftBoxCounter() = 1;
  ui().Collaction_pnl->SetActive(true);
  Run(kFrame);
  ASSERT_TRUE(ui().GiftBox_Pnl->activeSelf());
  ui().Escape_press();
  Run(kFrame);
  EXPECT_FALSE(ui().GiftBox_Pnl->activeSelf());
  EXPECT_TRUE(ui().Collaction_pnl->activeSelf());
  ui().Escape_press();
  Run(kFrame);
  EXPECT_FALSE(ui().Collaction_pnl->activeSelf());
  EXPECT_FALSE(ui().Setting_pnl->activeSelf());

  // A panel without a close control stays, and no settings open over it; the settings lie
  // above it, and close first.
  ui().MapRatingIncreseEffact_pnl->SetActive(true);
  Run(kFrame);
  ui().Escape_press();
  Run(kFrame);
  EXPECT_TRUE(ui().MapRatingIncreseEffact_pnl->activeSelf());
  EXPECT_FALSE(ui().Setting_pnl->activeSelf());
  ui().Setting_pnl->SetActive(true);
  Run(kFrame);
  ui().Escape_press();
  Run(kFrame);
  EXPECT_FALSE(ui().Setting_pnl->activeSelf());
  EXPECT_TRUE(ui().MapRatingIncreseEffact_pnl->activeSelf());
  ui().MapRatingIncreseEffact_pnl->SetActive(false);

  // Something over the whole screen on a canvas of its own (a video playing): Escape opens
  // nothing under it.
  GameObject* cover = world->CreateObject("Cover");
  auto* rt = cover->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  cover->AddComponent<Canvas>()->sortingOrder = 100;
  cover->AddComponent<Image>();
  Run(kFrame);
  ui().Escape_press();
  Run(kFrame);
  EXPECT_FALSE(ui().Setting_pnl->activeSelf());
  world->Destroy(cover);
  Run(kFrame);
  ui().Escape_press();
  Run(kFrame);
  EXPECT_TRUE(ui().Setting_pnl->activeSelf());
}

TEST_F(RoughEdgesTest, PanelsSayWhichTabIsUpHowManyBoxesAndWhatIsClaimed) {
  GameManager::GiftBoxCounter() = 3;
  ui().Collaction_pnl->SetActive(true);
  Run(kFrame);
  ASSERT_TRUE(ui().GiftBox_Pnl->activeSelf());
  auto* held = Find("Held_txt")->GetComponent<Text>();
  EXPECT_EQ(held->text, "BOXES HELD: 3");
  GameManager::GiftBoxCounter() = 2;
  Run(kFrame);
  EXPECT_EQ(held->text, "BOXES HELD: 2");
  ui().GiftBox_Pnl->SetActive(false);

  auto* collection = ui().Collaction_pnl->GetComponent<Collaction_pnl>();
  auto* marks = Find("Tabs")->GetComponent<TabMarks>();
  Image* achievements = collection->Achivement_btn->image();
  Image* mega = Find("MegaHores_btn")->GetComponent<Image>();
  Run(TapGuard::kDefaultSeconds);  // opened from here, not by a tap: it takes none at first
  EXPECT_EQ(mega->color, marks->raised) << "the mega-horse tab is up at first";
  EXPECT_EQ(achievements->color, marks->lowered);
  ASSERT_TRUE(interface().Click(*collection->Achivement_btn));
  Run(kFrame);
  EXPECT_EQ(achievements->color, marks->raised);
  EXPECT_EQ(mega->color, marks->lowered);
  ASSERT_TRUE(interface().Click(*Find("MegaHores_btn")->GetComponent<Button>()));
  Run(kFrame);

  MagaHores& first = track(0).mapData.MagaHoresList[0];
  first.CurrantValue() = first.UnloackValue;
  Run(kFrame);
  GameObject* claim = Find("Claim_btn");
  ASSERT_TRUE(claim->activeInHierarchy());
  Text* caption = claim->GetComponentInChildren<Text>();
  EXPECT_EQ(caption->text, "CLAIM");
  first.IsClailed() = true;
  Run(kFrame);
  EXPECT_EQ(caption->text, "CLAIMED");
  EXPECT_FALSE(claim->GetComponent<Button>()->interactable);
}

TEST_F(RoughEdgesTest, TheWelcomeBackPanelShowsTheHoursAsANumber) {
  ui().WelComeBack_pnl->SetActive(true);
  auto* wb = ui().WelComeBack_pnl->GetComponent<Wecomeback_pnl>();
  Run(kFrame);
  wb->slider->SetValue(3);
  Run(kFrame);
  EXPECT_EQ(Find("Hours_txt")->GetComponent<Text>()->text, "3 h");
}

TEST_F(RoughEdgesTest, ALinkThatFindsNoBrowserSaysSoForAFewSeconds) {
  ASSERT_FALSE(ui().LinkMessage->activeSelf());
  ui().PrivacyLink = "https://example.org/privacy";
  ui().TermsLink = "https://example.org/terms";
  ui().AppStoreHost = "itms-apps://example.org";
  ui().Privacy_btn_press();
  Run(kFrame);
  EXPECT_FALSE(ui().LinkMessage->activeSelf()) << "the link was handed on";
  DefaultDevice().failLinks = true;
  for (auto press : {&UiManager::Privacy_btn_press, &UiManager::TOs_btn_press, &UiManager::RateUS_btn_press}) {
    ui().LinkMessage->SetActive(false);
    (ui().*press)();
    Run(kFrame);
    EXPECT_TRUE(ui().LinkMessage->activeInHierarchy());
  }
  EXPECT_EQ(ui().LinkMessage->GetComponentInChildren<Text>()->text, UiManager::kLinkFailedText);
  Run(UiManager::kLinkMessageSeconds + 0.1);
  EXPECT_FALSE(ui().LinkMessage->activeSelf());
  // It never takes a press meant for what lies under it.
  const Rect r = ui().LinkMessage->GetComponent<RectTransform>()->ScreenRect();
  const UIService::Route under = interface().RouteAt(r.center());
  ui().LinkMessage->SetActive(true);
  Run(kFrame);
  const UIService::Route over = interface().RouteAt(r.center());
  EXPECT_EQ(over.taken, under.taken);
  EXPECT_EQ(over.target, under.target);
}

// Buttons click, level-ups and purchases chime, coins paid clink: through the sound manager,
// and only while the sound switch is on.
TEST_F(RoughEdgesTest, ButtonsLevelUpsPurchasesAndPaymentsSoundOnlyWithTheSoundOn) {
  auto plays = [&](const char* name) { return world->Service<AudioService>().nullBackend()->PlayCount(name); };
  struct Action {
    const char* what;
    const char* sound;
    std::function<void()> act;
  };
  const std::vector<Action> actions = {
      {"a button", AudioManager::kButtonClick,
       [&] { interface().Click(*Find("CameraButton")->GetComponent<Button>()); }},
      {"a track level-up", AudioManager::kChime,
       [&] {
         GameManager::TotalCoins() = 1000;
         ui().LevelUp_btn_press();
       }},
      {"the player level-up", AudioManager::kChime, [&] { ui().MainLevelUp_btn_press(); }},
      {"a track bought", AudioManager::kChime,
       [&] {
         GameManager::LevelNo() = 5;
         GameManager::TotalCoins() = 5000;
         track(1).mapData.ThisIslocked() = true;
         ui().MapUnlock_btn_press(1);
       }},
      {"a bonus paid on the reward panel", AudioManager::kCoins, [&] { ui().GetReward("100", ""); }},
      {"the level-up bonus paid", AudioManager::kCoins, [&] { ui().levelUp_Pnl->gameObject()->SetActive(false); }},
  };
  for (bool on : {true, false}) {
    AudioManager::SoundOn() = on;
    for (const Action& a : actions) {
      SCOPED_TRACE(std::string(a.what) + (on ? ", sound on" : ", sound off"));
      for (GameObject* p : {ui().GetReward_pnl, ui().levelUp_Pnl->gameObject()}) p->SetActive(false);
      if (a.sound == std::string(AudioManager::kCoins)) {
        ui().levelUp_Pnl->gameObject()->SetActive(true);
        Run(1.2);  // no coin effect left playing from the last payment
      }
      const int before = plays(a.sound);
      a.act();
      Run(0.1);
      EXPECT_EQ(plays(a.sound) - before, on ? 1 : 0);
    }
  }
  AudioManager::SoundOn() = true;
}

TEST_F(RoughEdgesTest, CoinsPaidByAPanelFlyToTheCounterWhichCountsUp) {
  GameManager::TotalCoins() = 100;
  Run(1.2);  // the coin effect's sparkle of the first second is over
  ui().WelComeBack_pnl->SetActive(true);
  Run(0.2);
  auto* wb = ui().WelComeBack_pnl->GetComponent<Wecomeback_pnl>();
  wb->Coins = 5000;
  auto* flight = Find("CoinFlight")->GetComponent<CoinFeedback>();
  ASSERT_FALSE(flight->flying());
  ui().WelComeBack_pnl->SetActive(false);  // collecting pays
  ASSERT_EQ(GameManager::TotalCoins(), 5100);
  Run(kFrame * 2);
  EXPECT_TRUE(flight->flying());
  Run(0.3);
  // Half-way the counter shows an amount between the two, and coins are in the air.
  const std::string mid = ui().Main_Coin_txt->text;
  EXPECT_NE(mid, "$ 100");
  EXPECT_NE(mid, "$ 5.1K");
  int inAir = 0;
  for (RectTransform* c : flight->coins) inAir += c->gameObject()->activeInHierarchy();
  EXPECT_GT(inAir, 0);
  Run(CoinFeedback::kFlightSeconds + CoinFeedback::kStagger * 8);
  EXPECT_FALSE(flight->flying());
  for (RectTransform* c : flight->coins) EXPECT_FALSE(c->gameObject()->activeSelf());
  EXPECT_EQ(ui().Main_Coin_txt->text, "$ 5.1K");
  // Spending shows at once: the count never hides a purchase.
  GameManager::TotalCoins() = 10;
  Run(kFrame * 2);
  EXPECT_EQ(ui().Main_Coin_txt->text, "$ 10");
}

}  // namespace
}  // namespace paddock::test
