// The collection screen: speed-bonus achievements, the ready badge and the tutorial steps
// taken on it.
#include "tests/megahorses/MegaFixture.h"

namespace megatest {
namespace {

// Names the two tabs' buttons, the badge and the fill value that the tests below keep using.
class CollectionTest : public MegaFixture {
 protected:
  void ShowAchievements() { ASSERT_TRUE(Click(collection().Achivement_btn)); }
  void ShowMegaHorses() { ASSERT_TRUE(Click(Named(ui().Collaction_pnl, "MegaHores_btn"))); }
  // The badge is found by position as the first child of the achievements button, so reordering
  // those children breaks this helper.
  GameObject* Badge() { return collection().Achivement_btn->gameObject()->GetChild(0); }
  // Returns a handle on the stored value, so assigning to the result writes the track's fill.
  paddock::IntPref Fill(int t) { return track(t).mapData.CurrantSpeedBonus_sliderValue(); }
};

TEST_F(CollectionTest, SixPressStarCycleRaisesTheIncreaseFromTheSeventh) {
  Start();
  OpenCollection();
  ShowAchievements();
  const paddock::MapData& d = track(0).mapData;
  struct Step {
    int banked, stars, increase;
  };
  // The increase of 5 is banked six times. The sixth press still adds 5, going from 30 to 35, but
  // clears the stars and raises the increase to 10, so the seventh goes from 35 to 45.
  const Step steps[] = {{10, 1, 5}, {15, 2, 5}, {20, 3, 5}, {25, 4, 5}, {30, 5, 5}, {35, 0, 10}, {45, 1, 10}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("press " + std::to_string(i + 1));
    // Each press empties the fill, so it is set again, and the frame after it lets the row turn
    // its button on.
    Fill(0) = 100;
    Frame();
    ASSERT_TRUE(Click(achievement(0).Get_btn));
    EXPECT_EQ(d.CurrantSpeedBonus(), steps[i].banked);
    EXPECT_EQ(d.CurrantSpeedBonus_StarSliderValue(), steps[i].stars);
    EXPECT_EQ(d.CurrantSpeedBonus_Increse_Value(), steps[i].increase);
    EXPECT_EQ(d.CurrantSpeedBonus_sliderValue(), 0);
  }
}

TEST_F(CollectionTest, AchievementRowLabelsSlidersAndIcon) {
  Start();
  paddock::MapData& d = track(0).mapData;
  // The four values differ from one another, so a label or slider bound to the wrong one shows up:
  // 10 is the next increase, 35 the banked speed, 3 the stars and 40 the fill.
  d.CurrantSpeedBonus() = 35;
  d.CurrantSpeedBonus_Increse_Value() = 10;
  d.CurrantSpeedBonus_StarSliderValue() = 3;
  Fill(0) = 40;
  OpenCollection();
  ShowAchievements();
  Frame();
  AchivemantBox& a = achievement(0);
  EXPECT_EQ(a.CurrantBonusSpeed_txt->text, "Current Speed Bonus: +10%");
  EXPECT_EQ(a.CurrantSpeed_txt->text, "Speed\n35%");
  EXPECT_EQ(a.MapName_txt->text, "Track1");
  EXPECT_EQ(a.CurrantSpeed_Slider->value(), 40);
  EXPECT_EQ(a.CurrantSpeed_Star_Slider->value(), 3);
  EXPECT_FALSE(a.Get_btn->interactable);
  EXPECT_EQ(a.Get_btn->image()->sprite, a.GetBtn_Deactive_Spr);
  EXPECT_EQ(a.Map_ic->sprite, ui().AllLevel_btn_List[0]->image()->sprite);
  EXPECT_EQ(achievement(1).Map_ic->sprite, ui().AllLevel_btn_List[1]->image()->sprite);
  EXPECT_EQ(achievement(1).mapManagment, &track(1));
}

TEST_F(CollectionTest, FillAtOrPastTheMaximumTurnsTheButtonOn) {
  Start();
  // Levelling up is bought with coins, so the balance is raised first. The level-up then adds 5 to
  // the fill, from 95 to 100.
  GameManager::TotalCoins() = 1000000;
  Fill(0) = 95;
  OpenCollection();
  ShowAchievements();
  Frame();
  EXPECT_FALSE(achievement(0).Get_btn->interactable);
  track(0).LevelUp();
  Frame();
  EXPECT_EQ(Fill(0), 100);
  EXPECT_TRUE(achievement(0).Get_btn->interactable);
  EXPECT_EQ(achievement(0).Get_btn->image()->sprite, achievement(0).GetBtn_Active_Spr);

  // A fill past the maximum counts as full, and the press sets it to 0 instead of carrying the
  // extra 5 over.
  Fill(0) = 105;
  Frame();
  EXPECT_TRUE(achievement(0).Get_btn->interactable);
  ASSERT_TRUE(Click(achievement(0).Get_btn));
  EXPECT_EQ(Fill(0), 0);
  Frame();
  EXPECT_FALSE(achievement(0).Get_btn->interactable);
}

TEST_F(CollectionTest, BadgeShowsWhenSomeTrackIsFullAndTheAchievementsTabIsHidden) {
  struct Case {
    const char* name;
    int fill0, fill1;
    bool achievementsTab, badge;
  };
  const Case cases[] = {
      {"nothing full", 95, 0, false, false},
      {"second track full", 0, 100, false, true},
      {"first track past full", 130, 0, false, true},
      {"full but the tab is up", 100, 100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // The chosen tab survives closing, so the collection reopens below with the achievements
    // already up and no badge, although both tracks are full.
    if (c.achievementsTab) {
      OpenCollection();
      ShowAchievements();
      ASSERT_TRUE(Click(Named(ui().Collaction_pnl, "Close")));
    }
    Fill(0) = c.fill0;
    Fill(1) = c.fill1;
    OpenCollection();
    EXPECT_EQ(Badge()->activeSelf(), c.badge);
    if (c.badge) {
      // Switching the tab hides the badge at once, without waiting for a frame.
      ShowAchievements();
      EXPECT_FALSE(Badge()->activeSelf());
    }
    // Ends this case's game before the store is emptied for the next one. GoogleTest calls
    // TearDown once more after the test, so it has to bear a second call.
    TearDown();
    store.DeleteAll();
  }
}

TEST_F(CollectionTest, TutorialSixToTenThroughTheCollection) {
  Start();
  // Everything the later steps wait for is prepared here: a full first track for stages 6 to 8 and
  // a complete mega horse for the claim.
  GameManager::GameTutorial() = 6;
  Fill(0) = 100;
  mega(0, 0).CurrantValue() = 3;
  ui().Hand->SetActive(true);

  OpenCollection();  // the show hook hides the hand; the next frame's check moves on
  EXPECT_EQ(GameManager::GameTutorial(), 7);
  EXPECT_TRUE(HandShown());

  ShowAchievements();
  EXPECT_FALSE(HandShown());
  Frame();
  EXPECT_EQ(GameManager::GameTutorial(), 8);
  EXPECT_TRUE(HandShown());

  // The press only hides the hand. Stage 9 comes from the frame check, once the mega-horse tab is
  // shown.
  ASSERT_TRUE(Click(achievement(0).Get_btn));
  EXPECT_FALSE(HandShown());
  Frame();
  EXPECT_EQ(GameManager::GameTutorial(), 8);  // the mega-horse tab is not up yet

  ShowMegaHorses();
  Frame();
  EXPECT_EQ(GameManager::GameTutorial(), 9);
  EXPECT_TRUE(HandShown());

  ASSERT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
  EXPECT_EQ(GameManager::GameTutorial(), 10);
  EXPECT_TRUE(HandShown());
  ASSERT_TRUE(Click(claimPanel().Get_btn));
  EXPECT_FALSE(HandShown());
  // Time for the panels to close and for the checks to run many times; the tutorial must stay at
  // 10 with the hand hidden.
  Run(2);
  EXPECT_EQ(GameManager::GameTutorial(), 10);
  EXPECT_FALSE(HandShown());
}

TEST_F(CollectionTest, StageSixWaitsForTheFirstTrackAndStageNineHandHidesWithThePanel) {
  Start();
  GameManager::GameTutorial() = 6;
  // Half a second of frames follows, so the stage is seen to hold, not merely to lag by one check.
  Fill(1) = 100;  // another track's fill does not count
  OpenCollection();
  Run(0.5);
  EXPECT_EQ(GameManager::GameTutorial(), 6);
  ASSERT_TRUE(Click(Named(ui().Collaction_pnl, "Close")));

  // At stage 9 both leaving the mega-horse tab and closing the collection must hide the hand, so
  // it is shown by force before each.
  GameManager::GameTutorial() = 9;
  OpenCollection();
  ui().Hand->SetActive(true);
  ShowAchievements();
  EXPECT_FALSE(HandShown());
  ui().Hand->SetActive(true);
  ASSERT_TRUE(Click(Named(ui().Collaction_pnl, "Close")));
  EXPECT_FALSE(HandShown());
}

}  // namespace
}  // namespace megatest
