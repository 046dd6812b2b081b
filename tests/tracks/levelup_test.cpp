/*
 * Drives track level-ups in a running game and checks the price, the income, the horse count and
 * the star rating they leave in the track's MapData. The tests either call LevelUp on the track
 * directly or press the interface button, which first compares the coins with the price. Values
 * are often written into MapData just before a call, to put the track on the edge of a rule
 * without playing up to it. Because prices, steps and targets build on the level-ups before them,
 * the order of calls within a test matters.
 */
#include "platform/Animator.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

class LevelUpTest : public GameFixture {};

TEST_F(LevelUpTest, WorkedTableOfANewTrack) {
  StartGame();
  MapData& d = track().mapData;
  struct Row {
    int levelUp;
    int spent, level, cost, step, threshold, gap, earn, horsesAdded;
  };
  // The step grows by 20 when the new level passes the threshold, and the threshold then moves on
  // by the old gap. At level-up 3 the level becomes 4, above 3: the step goes from 20 to 40, the
  // price from 140 to 180, the threshold to 3 + 6 = 9, and the gap drops to 4. Level 10 passes 9
  // in the same way, giving 9 + 4 = 13.
  const Row rows[] = {
      {1, 100, 2, 120, 20, 3, 6, 7, 0},      {2, 120, 3, 140, 20, 3, 6, 9, 0},    {3, 140, 4, 180, 40, 9, 4, 11, 0},
      {4, 180, 5, 220, 40, 9, 4, 13, 1},     {9, 380, 10, 440, 60, 13, 1, 23, 1}, {13, 620, 14, 700, 80, 14, 1, 31, 0},
      {14, 700, 15, 800, 100, 15, 1, 33, 0},
  };
  int done = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "level-up " << r.levelUp);
    // Plays the level-ups between two rows unchecked, so that each row is measured on exactly the
    // level-up it names.
    while (done < r.levelUp - 1) {
      GameManager::TotalCoins() = 1'000'000;
      track().LevelUp();
      ++done;
    }
    // A fresh, known balance makes the difference afterwards the price of this one level-up.
    GameManager::TotalCoins() = 1'000'000;
    const int horsesBefore = d.TotalHores();
    track().LevelUp();
    ++done;
    EXPECT_EQ(1'000'000 - GameManager::TotalCoins(), r.spent);
    EXPECT_EQ(d.CurrantLevel(), r.level);
    EXPECT_EQ(d.LevelUpdateValue(), r.cost);
    EXPECT_EQ(d.LevelUpdateIncreseValue(), r.step);
    EXPECT_EQ(d.After_Level_Increse_LevelUpdateIncreseValue(), r.threshold);
    EXPECT_EQ(d.LevelValueIncreseValue(), r.gap);
    EXPECT_EQ(d.HoresEarnCoin(), r.earn);
    EXPECT_EQ(d.TotalHores() - horsesBefore, r.horsesAdded);
  }
  // The last row ends at level 15, so targets 5 and 10 have both been reached and the index stands
  // at 2.
  EXPECT_EQ(d.WasTargetLevel(), 10);
  EXPECT_EQ(d.TargetLevelIndex(), 2);
  EXPECT_EQ(d.RegularHorseCount(), d.TotalHores()) << "each added horse runs";
}

TEST_F(LevelUpTest, ButtonPaysOnlyWhenTheCoinsCover) {
  StartGame();
  MapData& d = track().mapData;
  // The first level-up costs 100: one coin less must change nothing, and the exact price must be
  // enough.
  GameManager::TotalCoins() = 99;
  ui().LevelUp_btn_press();
  EXPECT_EQ(d.CurrantLevel(), 1);
  EXPECT_EQ(GameManager::TotalCoins(), 99);
  GameManager::TotalCoins() = 100;
  ui().LevelUp_btn_press();
  EXPECT_EQ(d.CurrantLevel(), 2);
  EXPECT_EQ(GameManager::TotalCoins(), 0);
}

TEST_F(LevelUpTest, RatingReachesWholeStarsExactlyAndStopsAtFive) {
  StartGame();
  MapData& d = track().mapData;
  GameManager::TotalCoins() = 1'000'000'000;
  for (int i = 0; i < 9; ++i) track().LevelUp();
  EXPECT_FALSE(ui().MapRatingIncreseEffact_pnl->activeSelf());
  track().LevelUp();
  // Adding 0.1 ten times in binary floating point ends just below 1, so the exact comparison holds
  // only because the rating is snapped.
  EXPECT_EQ(static_cast<double>(d.MapRate()), 1.0) << "ten steps of 0.1 snap to exactly 1";
  EXPECT_TRUE(ui().MapRatingIncreseEffact_pnl->activeSelf());
  EXPECT_EQ(ui().MapRatingIncreseEffact_MapRating_txt->text, "1.000");
  EXPECT_EQ(ui().MapRatingIncreseEffact_MapName_txt->text, "Track1");
  track().LevelUp();
  EXPECT_DOUBLE_EQ(d.MapRate(), 1.05);

  // A jump past a whole number shows nothing and does not snap.
  d.MapRate() = 1.98;
  ui().MapRatingIncreseEffact_pnl->SetActive(false);
  track().LevelUp();
  EXPECT_NEAR(d.MapRate(), 2.03, 1e-9);
  EXPECT_FALSE(ui().MapRatingIncreseEffact_pnl->activeSelf());

  // The step in this band lands on five, which also sets the flag that stops later level-ups from
  // raising the rating.
  d.MapRate() = 4.98;
  track().LevelUp();
  EXPECT_EQ(static_cast<double>(d.MapRate()), 5.0);
  EXPECT_TRUE(d.RatingIsFiveStar());
  ui().MapRatingIncreseEffact_pnl->SetActive(false);
  track().LevelUp();
  EXPECT_EQ(static_cast<double>(d.MapRate()), 5.0);
  EXPECT_FALSE(ui().MapRatingIncreseEffact_pnl->activeSelf());
}

// The rating label pulses at every level-up, whole star or not, until five stars.
TEST_F(LevelUpTest, RatingLabelPulsesUntilFiveStars) {
  StartGame();
  MapData& d = track().mapData;
  auto* pulse = ui().MapRating_txt->gameObject()->GetComponent<Animator>();
  ASSERT_NE(pulse, nullptr) << "the rating label needs an animator";
  ASSERT_TRUE(pulse->HasState("Scale_1to1_1to1"));
  GameManager::TotalCoins() = 1'000'000'000;
  track().LevelUp();
  EXPECT_EQ(pulse->currentState(), "Scale_1to1_1to1");
  EXPECT_FALSE(ui().MapRatingIncreseEffact_pnl->activeSelf()) << "no whole star yet";
  // Moves the animation off its start; without this a restarted pulse could not be told from one
  // that never restarted.
  Run(0.5);
  const float played = pulse->stateTime();
  EXPECT_GT(played, 0.0f);
  track().LevelUp();
  EXPECT_LT(pulse->stateTime(), played) << "every level-up restarts the pulse";

  // The flag is stored apart from the rating, so both are set by hand here.
  d.MapRate() = 5.0;
  d.RatingIsFiveStar() = true;
  Run(0.5);
  const float before = pulse->stateTime();
  track().LevelUp();
  EXPECT_EQ(pulse->stateTime(), before) << "no pulse at five stars";
  EXPECT_FALSE(ui().MapRatingIncreseEffact_pnl->activeSelf());
}

TEST_F(LevelUpTest, SpeedBonusProgressAndLastTarget) {
  content.MapTargetLevelList = {2, 3};
  StartGame();
  MapData& d = track().mapData;
  GameManager::TotalCoins() = 1'000'000'000;
  for (int i = 0; i < 20; ++i) track().LevelUp();
  // Twenty level-ups end at level 21. The horses are the starting one plus one each at levels 2
  // and 3.
  EXPECT_EQ(d.CurrantSpeedBonus_sliderValue(), 100);
  EXPECT_EQ(d.TotalHores(), 3) << "one horse per target level, none past the last";
  EXPECT_EQ(d.RegularHorseCount(), 3);
}

// A repeated entry is not above the level when it becomes the next target, so it is never
// reached and the track gains no further horses.
TEST_F(LevelUpTest, TargetsAreMatchedByEqualityOnly) {
  content.MapTargetLevelList = {3, 3, 10};
  StartGame();
  MapData& d = track().mapData;
  GameManager::TotalCoins() = 1'000'000'000;
  for (int i = 0; i < 20; ++i) track().LevelUp();
  // Level 3 adds a horse and moves the index to the second 3. The next level is already 4, so the
  // index stays at 1 and the 10 behind it is not looked at, even though the level ends at 21.
  EXPECT_EQ(d.TotalHores(), 2);
  EXPECT_EQ(d.TargetLevelIndex(), 1);
  EXPECT_EQ(d.WasTargetLevel(), 3);
}

TEST_F(LevelUpTest, ARatingThatJumpsPastFiveStaysThereAndKeepsPulsing) {
  content.RatingValues_ = {0.1, 0.05, 0.04, 0.03, 0.03};
  StartGame();
  MapData& d = track().mapData;
  auto* pulse = ui().MapRating_txt->gameObject()->GetComponent<Animator>();
  ASSERT_NE(pulse, nullptr);
  GameManager::TotalCoins() = 1'000'000'000;
  // In the last band 4.99 + 0.03 gives 5.02, which misses 5 exactly, so neither the snap nor the
  // five-star flag takes effect.
  d.MapRate() = 4.99;
  track().LevelUp();
  EXPECT_NEAR(d.MapRate(), 5.02, 1e-9);
  Run(0.5);
  track().LevelUp();
  EXPECT_NEAR(d.MapRate(), 5.02, 1e-9) << "no band above five";
  EXPECT_FALSE(d.RatingIsFiveStar());
  EXPECT_EQ(pulse->stateTime(), 0.0f) << "the label still pulses";
  EXPECT_FALSE(ui().MapRatingIncreseEffact_pnl->activeSelf());
}

TEST_F(LevelUpTest, AmountsSaturateInsteadOfWrapping) {
  StartGame();
  MapData& d = track().mapData;
  // Both values sit closer to the limit than their next increase: the price would rise by 20 and
  // the earnings by 2.
  d.LevelUpdateValue() = INT32_MAX - 5;
  d.HoresEarnCoin() = INT32_MAX - 1;
  GameManager::TotalCoins() = INT64_MAX / 2;
  track().LevelUp();
  EXPECT_EQ(d.LevelUpdateValue(), INT32_MAX);
  EXPECT_EQ(d.HoresEarnCoin(), INT32_MAX);
}

}  // namespace
}  // namespace paddock::test
