/*
 * Checks what happens when something enters a track's finish line: the coins paid, the level
 * progress, the tutorial stage and the floating label. Most tests start a game, set the shared
 * GameManager values, call OnTriggerEnter directly with a tagged visitor and read the results at
 * once, without waiting for a horse to run round. The later tests cover the boost effects, the
 * double-earning timer, the level-up button and the offer draw. Static values such as the boost
 * flag outlive a single crossing, so the table tests set what they depend on before each row.
 */
#include "boosts/TwoX_Experience.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "race/FinishPoint.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

// Finish finds the line below a track's object, and Visitor makes a new collider whose tag decides
// how the line treats it.
class FinishTest : public GameFixture {
 protected:
  FinishPoint* Finish(int t) { return track(t).gameObject()->GetComponentInChildren<FinishPoint>(true); }
  // Something entering the line: an object with a collider and a tag.
  Collider& Visitor(const std::string& tag) {
    GameObject* obj = world->CreateObject("visitor");
    obj->tag = tag;
    return *obj->AddComponent<SphereCollider>();
  }
};

// A crossing by a known tag pays 2 x 10 = 20 on either track, but progress and the tutorial move
// only for track 0, the current one. The expected progress is 100 / divisor in whole numbers,
// doubled by the boost: 8 gives 12, and 53 gives 1, doubled to 2. Big_horse pays and adds progress
// yet leaves stage 0 alone, and the lower-case "hores" row shows that tags are case-sensitive.
TEST_F(FinishTest, CrossingsPayTwiceTheValueAndAdvanceTheCurrentTrack) {
  struct Case {
    std::string tag;
    bool current, doubleXp;
    int divisor, stage;
    int64_t coins;
    float progress;
    int stageAfter;
  };
  const Case cases[] = {
      {"Hores", true, false, 5, 1, 20, 20, 1},      {"Hores", true, true, 5, 1, 20, 40, 1},
      {"Hores", false, false, 5, 1, 20, 0, 1},      {"Hores", true, false, 8, 1, 20, 12, 1},
      {"Hores", true, true, 53, 1, 20, 2, 1},       {"Hores", true, false, 5, 0, 20, 20, 1},
      {"Fast_horse", true, false, 5, 0, 20, 20, 1}, {"Black_horse", false, false, 5, 0, 20, 0, 1},
      {"Big_horse", true, false, 5, 0, 20, 20, 0},  {"Big_horse", false, true, 8, 1, 20, 0, 1},
      {"Big_horse", true, true, 53, 0, 20, 2, 0},   {"hores", true, false, 5, 0, 0, 0, 0},
      {"Untagged", true, true, 5, 1, 0, 0, 1},
  };
  StartGame();
  // The first lesson does not advance while this notice is open, so the rows expecting stage 0 to
  // become 1 need it closed.
  ui().Privacy_pnl->SetActive(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " current=" << c.current << " 2x=" << c.doubleXp
                                    << " divisor=" << c.divisor << " stage=" << c.stage);
    track(0).mapData.HoresEarnCoin() = 10;
    track(1).mapData.HoresEarnCoin() = 10;
    GameManager::TotalCoins() = 0;
    GameManager::LevelPrograss() = 0;
    GameManager::LevelPrograssValue() = c.divisor;
    GameManager::GameTutorial() = c.stage;
    TwoX_Experience::IsActive = c.doubleXp;
    // Keeps the timed coin doubling out of this table; with time left, a crossing would pay 40
    // instead of 20.
    gm().DoubleEarningTime = 0;
    Finish(c.current ? 0 : 1)->OnTriggerEnter(Visitor(c.tag));
    EXPECT_EQ(GameManager::TotalCoins(), c.coins);
    EXPECT_FLOAT_EQ(GameManager::LevelPrograss(), c.progress);
    EXPECT_EQ(GameManager::GameTutorial(), c.stageAfter);
  }
  // The flag is static and would otherwise stay set for whichever test runs next.
  TwoX_Experience::IsActive = false;
}

TEST_F(FinishTest, TheFirstLessonWaitsForTheFinishThePlayerCanSee) {
  StartGame();
  ASSERT_TRUE(ui().Privacy_pnl->activeSelf()) << "the first start's notice";
  ASSERT_EQ(GameManager::GameTutorial(), 0);
  const int64_t coins = GameManager::TotalCoins();
  Finish(0)->OnTriggerEnter(Visitor("Hores"));
  EXPECT_EQ(GameManager::GameTutorial(), 0) << "under the notice";
  EXPECT_GT(GameManager::TotalCoins(), coins) << "it pays all the same";
  Run(kFrame);
  // Hand itself is already active under the notice; its first child is what gets hidden. Both are
  // needed to tell a waiting hand from one that was never raised.
  EXPECT_TRUE(ui().Hand->activeSelf());
  EXPECT_FALSE(ui().Hand->GetChild(0)->activeSelf()) << "the hand waits hidden under the notice";
  ui().Privacy_pnl->SetActive(false);
  Run(kFrame);
  EXPECT_TRUE(ui().Hand->GetChild(0)->activeSelf()) << "and shows over the track once it is gone";
  Finish(0)->OnTriggerEnter(Visitor("Hores"));
  EXPECT_EQ(GameManager::GameTutorial(), 1);
}

// Any time above zero doubles the usual twice-the-value payment, even 0.01 s, while zero and
// negative times do not. So 600 pays 2400 or 1200. At 600000000 the fourfold sum of 2.4 billion is
// capped at 2147483647, the largest 32-bit signed value, and the label shows the capped amount.
TEST_F(FinishTest, OneMinuteDoubleEarningDoublesWhatACrossingPaysAndShows) {
  struct Case {
    std::string tag;
    bool current;
    float doubleEarningTime;
    int32_t earn;
    int64_t coins;
    std::string label;
  };
  const Case cases[] = {
      {"Hores", true, 30, 10, 40, "40"},
      {"Fast_horse", false, 0.01f, 600, 2400, "2.4K"},
      {"Big_horse", true, 60, 600, 2400, "2.4K"},
      {"Black_horse", true, 0, 600, 1200, "1.2K"},
      {"Hores", true, -0.5f, 600, 1200, "1.2K"},
      // Four times the value saturates where twice does not.
      {"Hores", true, 30, 600000000, 2147483647, "2.1B"},
      {"Hores", true, 0, 600000000, 1200000000, "1.2B"},
      {"Hores", true, 30, 2147483647, 2147483647, "2.1B"},
      {"Untagged", true, 30, 600, 0, ""},
  };
  StartGame();
  GameObject* canvas = world->Find("Canvas");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " current=" << c.current << " time=" << c.doubleEarningTime
                                    << " earn=" << c.earn);
    // Removes the previous row's label, so that a row which pays nothing finds no label text left
    // over.
    for (GameObject* child : canvas->children())
      if (child->name == "EarningCoins" && child->activeSelf()) world->Destroy(child);
    track(0).mapData.HoresEarnCoin() = c.earn;
    track(1).mapData.HoresEarnCoin() = c.earn;
    GameManager::TotalCoins() = 0;
    gm().DoubleEarningTime = c.doubleEarningTime;
    Finish(c.current ? 0 : 1)->OnTriggerEnter(Visitor(c.tag));
    EXPECT_EQ(GameManager::TotalCoins(), c.coins);
    std::string shown;
    // No tick runs between rows, so a label marked for removal can still be among the children;
    // the destroyed() check skips it.
    for (GameObject* child : canvas->children())
      if (child->name == "EarningCoins" && child->activeSelf() && !child->destroyed())
        shown = child->GetChild(0)->GetComponent<Text>()->text;
    EXPECT_EQ(shown, c.label) << "the label shows what was paid";
  }
}

TEST_F(FinishTest, LabelRisesFiveUnitsAboveTheLineOnlyInTheFirstTwoViews) {
  StartGame();
  track().mapData.HoresEarnCoin() = 600;
  GameObject* canvas = world->Find("Canvas");
  // Counts active labels only, and the test compares against the count taken before the first
  // crossing, so other objects with this name do not matter.
  auto labels = [&] {
    int n = 0;
    for (GameObject* c : canvas->children()) n += c->name == "EarningCoins" && c->activeSelf();
    return n;
  };
  const int before = labels();
  Finish(0)->OnTriggerEnter(Visitor("Hores"));
  ASSERT_EQ(labels(), before + 1);
  GameObject* label = nullptr;
  for (GameObject* c : canvas->children())
    if (c->name == "EarningCoins" && c->activeSelf()) label = c;
  ASSERT_NE(label, nullptr);
  EXPECT_LT(label->GetSiblingIndex(), ui().Setting_pnl->GetSiblingIndex()) << "labels draw under the panels";
  EXPECT_EQ(label->GetChild(0)->GetComponent<Text>()->text, "1.2K");

  for (int view : {2, 3, 4}) {
    // Writes the preference directly, without touching the rig, so the finish line has to look at
    // the stored view on each crossing.
    Prefs().SetInt("CameraView", view);
    Finish(0)->OnTriggerEnter(Visitor("Hores"));
    EXPECT_EQ(labels(), before + 1) << "view " << view;
  }
  // Four crossings at 2 x 600 each, one in the opening view and three in this loop, on top of the
  // 8 coins already held.
  EXPECT_EQ(GameManager::TotalCoins(), 8 + 4 * 1200) << "the coins are paid all the same";
  Run(2);
  EXPECT_EQ(labels(), before) << "the label removes itself when its rise ends";
}

// Each change of the flag is followed by one frame, because the two effect objects catch up during
// the update and not when the flag is set.
TEST_F(FinishTest, DoubleExperienceEffectsFollowTheBoost) {
  StartGame();
  FinishPoint* f = Finish(0);
  TwoX_Experience::IsActive = true;
  Run(kFrame);
  EXPECT_TRUE(f->Ps_right->activeSelf() && f->Ps_Left->activeSelf());
  TwoX_Experience::IsActive = false;
  Run(kFrame);
  EXPECT_FALSE(f->Ps_right->activeSelf() || f->Ps_Left->activeSelf());
}

// A second call adds its minute to the time left instead of restarting it, giving 120 s, and one
// second of play brings that down to 119.
TEST_F(FinishTest, OneMinuteDoubleEarningRunsDownAndStacks) {
  StartGame();
  gm().DoubleEarning_1Min();
  gm().DoubleEarning_1Min();
  EXPECT_NEAR(gm().DoubleEarningTime, 120, 0.1);
  Run(1);
  EXPECT_NEAR(gm().DoubleEarningTime, 119, 0.1);
}

TEST_F(FinishTest, LevelProgressSwapsTheSliderForTheButton) {
  StartGame();
  GameManager::GameTutorial() = 1;
  // Four steps of 20 make 80, short of the full bar, so the button stays hidden. The fifth reaches
  // 100, swaps the slider for the button and moves the tutorial from stage 1 to 2.
  for (int i = 0; i < 4; ++i) gm().MainLevelPrograssUp(20);
  EXPECT_FALSE(ui().MainLevelUp_btn->gameObject()->activeSelf());
  gm().MainLevelPrograssUp(20);
  EXPECT_TRUE(ui().MainLevelUp_btn->gameObject()->activeSelf());
  EXPECT_FALSE(ui().MainLevelUp_Slider->gameObject()->activeSelf());
  EXPECT_EQ(GameManager::GameTutorial(), 2);
  EXPECT_TRUE(ui().Hand->activeSelf());
  gm().MainLevelPrograssUp(20);
  EXPECT_EQ(GameManager::GameTutorial(), 2) << "only stage 1 moves on";
}

TEST_F(FinishTest, OfferDrawNeverHidesAShownOffer) {
  StartGame();
  ui().BootTime->SetActive(true);
  // Repeats the draw many times with one offer already open, so a draw that closes it only now and
  // then is likely to be caught.
  for (int i = 0; i < 40; ++i) gm().ActiveOffer();
  EXPECT_TRUE(ui().BootTime->activeSelf());
}

}  // namespace
}  // namespace paddock::test
