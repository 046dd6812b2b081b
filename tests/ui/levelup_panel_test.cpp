/*
 * Follows the player's level-up from the button on the main screen through the panel it opens to
 * the payment made on closing. Pressing the button raises the level, empties the progress and
 * fills the panel with a bonus and the next track to aim for. The coins and the gift box arrive
 * when the panel is hidden, so the tests read the bonus first, close the panel and then compare
 * balances. The target track and the bonus divisor persist from one opening to the next, which
 * makes the order of openings matter.
 */
#include "core/AbbrevationUtility.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "ui/LevelUp_pnl.h"

namespace paddock::test {
namespace {

class LevelUpPanelTest : public GameFixture {
 protected:
  void SetUp() override {
    // Tracks that open at levels 0, 5 and 10.
    content = SmallContent(3);
    content.tracks[2].UnlockAfterLevel = 10;
    StartGame();
    ui().Privacy_pnl->SetActive(false);
  }
  LevelUp_pnl& panel() { return *ui().levelUp_Pnl; }
  bool PanelShown() { return panel().gameObject()->activeSelf(); }
  // The player reaches `level` by the level-up button, from the level below it.
  void ReachLevel(int level) {
    // Sets the state directly, skipping the levels before it, so targets and divisor change only
    // through the openings a test performs.
    GameManager::LevelNo() = level - 1;
    GameManager::LevelPrograss() = 100;
    ui().MainLevelUp_btn_press();
  }
  // Hiding the object is enough to trigger the payment, whether or not the panel's own button was
  // used.
  void ClosePanel() { panel().gameObject()->SetActive(false); }
};

TEST_F(LevelUpPanelTest, PressRaisesTheLevelAndResetsTheProgress) {
  GameManager::LevelPrograss() = 130;
  // With the progress already past 100, adding nothing is enough to bring up the button.
  gm().MainLevelPrograssUp(0);
  ASSERT_TRUE(ui().MainLevelUp_btn->gameObject()->activeSelf());
  ui().MainLevelUp_btn_press();
  EXPECT_EQ(GameManager::LevelNo(), 2);
  EXPECT_FLOAT_EQ(GameManager::LevelPrograss(), 0);  // the 30 above 100 is dropped
  EXPECT_EQ(ui().MainLevel_txt->text, "Level 2");
  EXPECT_FALSE(ui().MainLevelUp_btn->gameObject()->activeSelf());
  EXPECT_TRUE(ui().MainLevelUp_Slider->gameObject()->activeSelf());
  EXPECT_TRUE(PanelShown());
}

TEST_F(LevelUpPanelTest, NamesTheNextTrackAgainstItsUnlockLevel) {
  const struct {
    int level;
    const char* levelText;
    const char* trackText;
    Color color;
    bool padlock;
    float min, max;
    int target;
  } rows[] = {
      {2, "LVL 2/5", "NEW TRACK", LevelUp_pnl::kNewTrackColor, true, 0, 5, 1},
      {5, "LVL 5/5", "NEW TRACK UNLOCK", LevelUp_pnl::kUnlockedColor, false, 0, 5, 1},
      {6, "LVL 6/10", "NEW TRACK", LevelUp_pnl::kNewTrackColor, true, 5, 10, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.levelText);
    ReachLevel(r.level);
    EXPECT_EQ(GameManager::TargetLevelNo(), r.target);
    EXPECT_EQ(panel().LevelUpPnl_Level_txt->text, r.levelText);
    EXPECT_EQ(panel().NewTrack_txt->text, r.trackText);
    EXPECT_EQ(panel().NewTrack_txt->color, r.color);
    EXPECT_EQ(panel().Lock_ic->gameObject()->activeSelf(), r.padlock);
    const Slider& s = *panel().LevelUpPnl_LevelUp_slider;
    EXPECT_FLOAT_EQ(s.minValue(), r.min);
    EXPECT_FLOAT_EQ(s.maxValue(), r.max);
    EXPECT_FLOAT_EQ(s.value(), static_cast<float>(r.level));
    EXPECT_EQ(panel().Map_ic->sprite, ui().AllLevel_btn_List[static_cast<size_t>(r.target)]->image()->sprite);
    ClosePanel();
  }
}

TEST_F(LevelUpPanelTest, WithEveryTrackTargetedThePanelStillPays) {
  // The three tracks have indexes 0 to 2, so a target of 3 means none is left to name.
  GameManager::TargetLevelNo() = 3;
  ReachLevel(12);
  EXPECT_EQ(GameManager::TargetLevelNo(), 3);
  // The range keeps the maximum of the last opening, so the level sits at its end.
  const Slider& s = *panel().LevelUpPnl_LevelUp_slider;
  EXPECT_FLOAT_EQ(s.minValue(), 0);
  EXPECT_FLOAT_EQ(s.value(), s.maxValue());
  const int64_t before = GameManager::TotalCoins();
  const int32_t bonus = panel().Bonus;
  ClosePanel();
  EXPECT_EQ(GameManager::TotalCoins(), before + bonus);
  EXPECT_EQ(GameManager::GiftBoxCounter(), 1);
}

TEST_F(LevelUpPanelTest, BonusLabelIsAbbreviatedWithoutASpace) {
  ReachLevel(2);
  EXPECT_EQ(panel().Bonus_txt->text, "$" + AbbrevationUtility::AbbreviateNumber(static_cast<float>(panel().Bonus)));
  EXPECT_GT(panel().Bonus, 0);
}

TEST_F(LevelUpPanelTest, EachOpeningRaisesTheDivisorByThreeUpTo98) {
  for (int opening = 1; opening <= 4; ++opening) {
    ReachLevel(2);
    ClosePanel();
  }
  // The divisor starts at 5, so four openings give 5 + 4 * 3 = 17.
  EXPECT_EQ(GameManager::LevelPrograssValue(), 17);

  GameManager::LevelPrograssValue() = 95;
  // From 95 the first opening reaches 98 exactly; the next would give 101 and is held at 98.
  const int expected[] = {98, 98, 98};
  for (int v : expected) {
    ReachLevel(2);
    ClosePanel();
    EXPECT_EQ(GameManager::LevelPrograssValue(), v);
  }
}

TEST_F(LevelUpPanelTest, ASecondPressWhileOpenRefillsWithoutRaisingTheDivisor) {
  ReachLevel(2);
  EXPECT_EQ(GameManager::LevelPrograssValue(), 8);
  GameManager::LevelPrograss() = 100;
  // The panel is already active, so this press raises the level and renews the bonus without
  // counting as another opening: the divisor stays at 8.
  ui().MainLevelUp_btn_press();
  EXPECT_EQ(GameManager::LevelNo(), 3);
  EXPECT_EQ(GameManager::LevelPrograssValue(), 8);
  const int64_t before = GameManager::TotalCoins();
  // Read after the second press, because closing pays only the bonus shown last, and a single gift
  // box with it.
  const int32_t shownLast = panel().Bonus;
  ClosePanel();
  EXPECT_EQ(GameManager::TotalCoins(), before + shownLast);
  EXPECT_EQ(GameManager::GiftBoxCounter(), 1);
}

TEST_F(LevelUpPanelTest, ClosingPaysTheBonusAndAGiftBoxOnce) {
  ReachLevel(2);
  const int64_t before = GameManager::TotalCoins();
  const int32_t bonus = panel().Bonus;
  ASSERT_GT(bonus, 0);
  // Through the panel's own control, as a player closes it.
  Button* collect = nullptr;
  // The panel has several kinds of children, so the button is picked out by its object's name.
  for (Button* b : panel().gameObject()->GetComponentsInChildren<Button>())
    if (b->gameObject()->name == "Collect") collect = b;
  ASSERT_NE(collect, nullptr);
  Run(TapGuard::kDefaultSeconds);  // opened from here, not by a tap: it takes none at first
  ASSERT_TRUE(world->Service<UIService>().Click(*collect));
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(GameManager::TotalCoins(), before + bonus);
  EXPECT_EQ(GameManager::GiftBoxCounter(), 1);
  EXPECT_TRUE(gm().Coins_PS->isPlaying());
  // Another second of play would reveal a payment that was repeated after closing.
  Run(1);
  EXPECT_EQ(GameManager::TotalCoins(), before + bonus);
  EXPECT_EQ(GameManager::GiftBoxCounter(), 1);
}

TEST_F(LevelUpPanelTest, RatingRequestAtLevelTenOnly) {
  for (int level : {9, 10, 11}) {
    SCOPED_TRACE(level);
    // Hidden again for each level, so that the request shown after level 10 cannot be mistaken for
    // one at level 11.
    ui().RateUs_pnl->SetActive(false);
    ReachLevel(level);
    EXPECT_FALSE(ui().RateUs_pnl->activeSelf());
    ClosePanel();
    // The request waits for the panel to close; while the panel is open it stays hidden even at
    // level 10.
    EXPECT_EQ(ui().RateUs_pnl->activeSelf(), level == 10);
  }
}

TEST_F(LevelUpPanelTest, TutorialStageTwoHidesTheHandThenMovesOnWhenClosed) {
  GameManager::GameTutorial() = 2;
  ui().Hand->SetActive(true);
  ReachLevel(2);
  EXPECT_FALSE(ui().Hand->activeSelf());
  // Opening the panel only hides the hand; the stage stays at 2 until closing moves it to 3 and
  // brings the hand back.
  EXPECT_EQ(GameManager::GameTutorial(), 2);
  ClosePanel();
  EXPECT_EQ(GameManager::GameTutorial(), 3);
  EXPECT_TRUE(ui().Hand->activeSelf());
}

}  // namespace
}  // namespace paddock::test
