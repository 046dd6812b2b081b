#include <functional>
#include <optional>

#include "platform/DateTime.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

class MainScreenTest : public GameFixture {
 protected:
  MapData& data(int i = 0) { return track(i).mapData; }
};

// Quick taps meant for the level-up button are not spent on a panel that pops up under them.
TEST_F(MainScreenTest, PopupsTakeNoTapInTheirFirstMoments) {
  StartGame();
  auto& service = world->Service<UIService>();
  auto named = [](GameObject* panel, const std::string& name) -> Button* {
    for (Button* b : panel->GetComponentsInChildren<Button>())
      if (b->gameObject()->name == name) return b;
    return nullptr;
  };
  ASSERT_TRUE(ui().Privacy_pnl->activeSelf());
  Button* accept = named(ui().Privacy_pnl, "Accept");
  EXPECT_FALSE(service.Click(*accept)) << "the notice opened by itself";
  Run(TapGuard::kDefaultSeconds);
  ASSERT_TRUE(service.Click(*accept));

  GameManager::TotalCoins() = 1'000'000'000;
  int presses = 0;
  while (!ui().MapRatingIncreseEffact_pnl->activeSelf() && presses < 500) {
    Run(kFrame);  // the button follows the coins on the next frame
    ASSERT_TRUE(service.Click(*ui().UpdateLevel_btn)) << "press " << presses;
    ++presses;
  }
  ASSERT_TRUE(ui().MapRatingIncreseEffact_pnl->activeSelf()) << "a whole star within " << presses << " level-ups";
  Button* ok = named(ui().MapRatingIncreseEffact_pnl, "Ok");
  for (int tap = 0; tap < 17; ++tap) {  // a tap a frame for more than a quarter second
    EXPECT_FALSE(service.Click(*ok)) << "tap " << tap;
    EXPECT_FALSE(service.Click(*ui().UpdateLevel_btn)) << "the panel still covers the button";
    Run(kFrame);
  }
  Run(TapGuard::kDefaultSeconds);
  EXPECT_TRUE(service.Click(*ok));
}

TEST_F(MainScreenTest, LabelsReadTheStoredValues) {
  StartGame();
  GameManager::TotalCoins() = 1500;
  data().HoresEarnCoin() = 12;
  data().CurrantLevel() = 7;
  data().LevelUpdateValue() = 2500;
  data().TargetLevelIndex() = 1;
  data().TotalHores() = 3;
  GameManager::GiftBoxCounter() = 4;
  Run(kFrame);

  EXPECT_EQ(ui().Main_Coin_txt->text, "$ 1.5K");
  EXPECT_EQ(ui().Map_Name_txt->text, "Track1");
  EXPECT_EQ(ui().Total_Hores_txt->text, "3");
  EXPECT_EQ(ui().Hores_Earn_Coin_txt->text, "$ 12");
  EXPECT_EQ(ui().Currrant_Lvl_txt->text, "LVL 7");
  EXPECT_EQ(ui().Target_Lvl_txt->text, "LVL 10");  // MapTargetLevelList[1]
  EXPECT_EQ(ui().Update_Level_Coin_txt->text, "$ 2.5K");
  EXPECT_EQ(ui().GiftBox_txt->text, "4");
  EXPECT_EQ(ui().MainLevel_txt->text, "Level 1");
  EXPECT_FLOAT_EQ(ui().Level_Up_slider->minValue(), 1);  // WasTargetLevel's default
  EXPECT_FLOAT_EQ(ui().Level_Up_slider->maxValue(), 10);
  EXPECT_FLOAT_EQ(ui().Level_Up_slider->value(), 7);
}

// The labels are formatted again only when their number changes, yet each still shows its
// number whatever happened to it in between.
TEST_F(MainScreenTest, LabelsFollowTheirNumberAndWinOverOtherWrites) {
  StartGame();
  GameManager::TotalCoins() = 1500;
  data().CurrantLevel() = 7;
  Run(kFrame);
  ASSERT_EQ(ui().Main_Coin_txt->text, "$ 1.5K");

  ui().Main_Coin_txt->text = "scribbled";  // the number is unchanged
  ui().Currrant_Lvl_txt->text = "";
  Run(kFrame);
  EXPECT_EQ(ui().Main_Coin_txt->text, "$ 1.5K");
  EXPECT_EQ(ui().Currrant_Lvl_txt->text, "LVL 7");

  GameManager::TotalCoins() = 2500;
  data().CurrantLevel() = 8;
  Run(kFrame);
  EXPECT_EQ(ui().Main_Coin_txt->text, "$ 2.5K");
  EXPECT_EQ(ui().Currrant_Lvl_txt->text, "LVL 8");
  GameManager::TotalCoins() = 1500;  // back to a number shown before
  Run(kFrame);
  EXPECT_EQ(ui().Main_Coin_txt->text, "$ 1.5K");
}

// Writes the coin total in its first frame, as any other component of the game may.
class CoinWriter : public Component {
 public:
  int64_t coins = 0;
  void Update() override {
    if (written) return;
    GameManager::TotalCoins() = coins;
    written = true;
  }
  bool written = false;
};

// The main screen reads the store again only when something it reads under moved: whatever
// changed behind its back, and however, shows by the next frame.
TEST_F(MainScreenTest, EveryChangeBehindItsBackShowsInTheNextFrame) {
  StartGame();
  GameManager::TotalCoins() = 1500;
  data().CurrantLevel() = 4;
  data().TargetLevelIndex() = 2;  // the target is level 25
  Run(kFrame);
  ASSERT_EQ(ui().Currrant_Lvl_txt->text, "LVL 4");
  store.SetInt("RenamedCurrantLevel", 12);
  MemoryPrefStore reloaded;
  std::optional<ScopedPrefs> installed;
  std::optional<ScopedCulture> culture;
  const struct {
    const char* what;
    std::function<void()> change;
    Text* UiManager::*label;
    const char* shows;
  } steps[] = {
      {"the store written under its key", [&] { store.SetInt("Track1CurrantLevel", 9); }, &UiManager::Currrant_Lvl_txt,
       "LVL 9"},
      {"another component writing in its Update",
       [&] {
         world->CreateObject("writer")->AddComponent<CoinWriter>()->coins = 2500;
         Run(kFrame);  // it may run after the main screen
       },
       &UiManager::Main_Coin_txt, "$ 2.5K"},
      {"the save reloaded in place",
       [&] {
         MemoryPrefStore copy = store;
         copy.SetInt("GiftBoxCounter", 6);
         store = copy;
       },
       &UiManager::GiftBox_txt, "6"},
      {"another store installed",
       [&] {
         reloaded.SetInt("Track1TotalHores", 3);
         installed.emplace(reloaded);
       },
       &UiManager::Total_Hores_txt, "3"},
      {"the first store back", [&] { installed.reset(); }, &UiManager::Total_Hores_txt, "1"},
      {"the track renamed, the store untouched", [&] { data().MapName = "Renamed"; }, &UiManager::Currrant_Lvl_txt,
       "LVL 12"},
      {"its name shown", [] {}, &UiManager::Map_Name_txt, "Renamed"},
      {"a default changed, nothing stored", [&] { data().StartingHoresEarning = 33; }, &UiManager::Hores_Earn_Coin_txt,
       "$ 33"},
      {"the rating in another culture",
       [&] {
         store.SetString("RenamedMapRate", "2,5");
         culture.emplace("de-DE");
       },
       &UiManager::MapRating_txt, "2.500"},
      {"the culture changed back", [&] { culture.emplace("en-US"); }, &UiManager::MapRating_txt, "0.000"},
      {"another track made current", [&] { gm().CurrantMap = &track(1); }, &UiManager::Map_Name_txt, "Track2"},
      {"everything deleted", [&] { store.DeleteAll(); }, &UiManager::Main_Coin_txt, "$ 8"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Run(kFrame);
    EXPECT_EQ((ui().*step.label)->text, step.shows);
  }
  culture.reset();
}

// A listener on the level slider may write the store while the main screen sets its range:
// the value set after it is what the store holds then, in the same frame.
TEST_F(MainScreenTest, TheLevelSliderReadsWhatItsRangesListenerWrote) {
  StartGame();
  data().CurrantLevel() = 4;
  data().TargetLevelIndex() = 2;  // the target is level 25
  Run(kFrame);
  ASSERT_FLOAT_EQ(ui().Level_Up_slider->value(), 4);
  ui().Level_Up_slider->onValueChanged.AddListener([this](float) { data().CurrantLevel() = 12; });
  data().WasTargetLevel() = 6;  // the new minimum moves the value, and so calls the listener
  Run(kFrame);
  EXPECT_FLOAT_EQ(ui().Level_Up_slider->value(), 12);
  Run(kFrame);
  EXPECT_EQ(ui().Currrant_Lvl_txt->text, "LVL 12");
}

// The sliders are set only when they would change: whatever set them between two frames,
// the next frame shows the stored values on them again.
TEST_F(MainScreenTest, TheSlidersShowTheStoredValuesWhateverSetThemBetweenFrames) {
  StartGame();
  data().CurrantLevel() = 4;
  data().TargetLevelIndex() = 2;  // the target is level 25
  data().MapRate() = 2.5;
  Run(kFrame);
  Slider& level = *ui().Level_Up_slider;
  Slider& rating = *ui().MapRating_slider;
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"another value", [&] { rating.SetValue(1); }},
      {"a range that moved the value, and back",
       [&] {
         level.SetMaxValue(2);
         level.SetMaxValue(25);
       }},
      {"whole numbers", [&] { rating.wholeNumbers = true; }},
      {"whole numbers off again", [&] { rating.wholeNumbers = false; }},
      {"whole numbers on and off between frames",
       [&] {
         level.wholeNumbers = true;
         level.SetValue(7.4f);
         level.wholeNumbers = false;
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Run(kFrame);
    EXPECT_EQ(level.value(), 4);
    EXPECT_EQ(rating.value(), rating.wholeNumbers ? 3 : 2.5f);
  }
}

TEST_F(MainScreenTest, RatingHasExactlyThreeDecimals) {
  StartGame();
  const struct {
    double rate;
    const char* text;
  } cases[] = {{0, "0.000"}, {4.25, "4.250"}, {0.1, "0.100"}, {3.14159, "3.142"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    data().MapRate() = c.rate;
    Run(kFrame);
    EXPECT_EQ(ui().MapRating_txt->text, c.text);
    EXPECT_FLOAT_EQ(ui().MapRating_slider->value(), static_cast<float>(c.rate));
  }
}

TEST_F(MainScreenTest, LevelUpButtonIsUsableAtExactlyTheCost) {
  StartGame();
  const int32_t cost = data().LevelUpdateValue();
  Button* b = ui().UpdateLevel_btn;

  GameManager::TotalCoins() = cost;
  Run(kFrame);
  EXPECT_TRUE(b->interactable);
  EXPECT_EQ(b->image()->sprite, ui().UpdateLevel_btn_Active_Spr);

  GameManager::TotalCoins() = cost - 1;
  Run(kFrame);
  EXPECT_FALSE(b->interactable);
  EXPECT_EQ(b->image()->sprite, ui().UpdateLevel_btn_Deactive_Spr);
}

TEST_F(MainScreenTest, EarningLabelIsDoubledOnlyWhileDoubleEarningRuns) {
  StartGame();
  data().HoresEarnCoin() = 40;
  gm().DoubleEarningTime = 0.5f;
  Run(kFrame);
  EXPECT_EQ(ui().Hores_Earn_Coin_txt->text, "$ 80");
  // The countdown runs out; from the frame it is at or below 0 the stored value shows.
  Run(1.0);
  EXPECT_LE(gm().DoubleEarningTime, 0);
  EXPECT_EQ(ui().Hores_Earn_Coin_txt->text, "$ 40");
}

// The second track unlocks at level 5 in the small game.
TEST_F(MainScreenTest, TrackButtonHasThreeLooks) {
  StartGame();
  Button* b = ui().AllLevel_btn_List[1];
  auto shown = [b](int child) { return b->gameObject()->GetChild(child)->activeSelf(); };
  // The level and the price are labels on plates of their own.
  auto text = [b](int child) { return b->gameObject()->GetChild(child)->GetComponentInChildren<Text>(true)->text; };
  const struct {
    const char* look;
    int level;
    bool bought;
    bool interactable, levelShown, priceShown;
  } looks[] = {
      {"below its level", 4, false, false, true, false},
      {"for sale", 5, false, true, false, true},
      {"bought", 5, true, true, false, false},
  };
  for (const auto& l : looks) {
    SCOPED_TRACE(l.look);
    GameManager::LevelNo() = l.level;
    data(1).ThisIslocked() = !l.bought;
    ui().UpdateValue_Map_btn();
    EXPECT_EQ(b->interactable, l.interactable);
    EXPECT_EQ(shown(1), l.levelShown);
    EXPECT_EQ(shown(2), l.levelShown);
    EXPECT_EQ(shown(3), l.priceShown);
    EXPECT_EQ(shown(4), l.priceShown);
    EXPECT_EQ(text(2), "LVL 5");
    EXPECT_EQ(text(3), "2K");
  }
}

TEST_F(MainScreenTest, FirstTrackIsStoredUnlockedAndNeverShowsItsPrice) {
  store.SetInt("Track1ThisIslocked", 1);
  StartGame();
  EXPECT_EQ(store.GetInt("Track1ThisIslocked", -1), 0);
  Button* b = ui().AllLevel_btn_List[0];
  EXPECT_TRUE(b->interactable);
  for (int child = 1; child <= 4; ++child) EXPECT_FALSE(b->gameObject()->GetChild(child)->activeSelf()) << child;
}

TEST_F(MainScreenTest, PrivacyNoticeShowsOnTheFirstStartOnly) {
  StartGame();
  EXPECT_TRUE(ui().Privacy_pnl->activeSelf());
  EXPECT_EQ(store.GetString("PrivacyAccepted"), "Yes");
  // Never closed, and still not shown again.
  Restart();
  EXPECT_FALSE(ui().Privacy_pnl->activeSelf());
}

TEST_F(MainScreenTest, PrivacyNoticeStaysHiddenForAnyStoredAnswerButNo) {
  store.SetString("PrivacyAccepted", "maybe");
  StartGame();
  EXPECT_FALSE(ui().Privacy_pnl->activeSelf());
  EXPECT_EQ(store.GetString("PrivacyAccepted"), "Yes");
}

TEST_F(MainScreenTest, ScalerMatchesHeightFrom2048Pixels) {
  const struct {
    int height;
    float match;
  } cases[] = {{2047, 0}, {2048, 1}, {1920, 0}, {2400, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    if (world) world->Quit();
    world = std::make_unique<World>(WorldConfig{.seed = 1, .screenWidth = 1080, .screenHeight = c.height});
    scenes::BuildGameScene(*world, content, settings);
    EXPECT_FLOAT_EQ(ui().MainCam->matchWidthOrHeight, c.match);
  }
}

TEST_F(MainScreenTest, StartKeepsTheScreenAwakeAndShowsTheHandOnlyAtStageZero) {
  StartGame();
  EXPECT_TRUE(Application::keepAwake());
  EXPECT_TRUE(ui().Hand->activeSelf());
  GameManager::GameTutorial() = 4;
  Restart();
  EXPECT_FALSE(ui().Hand->activeSelf());
}

}  // namespace
}  // namespace paddock::test
