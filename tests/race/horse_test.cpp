/*
 * Checks how a horse picks its speed, its next waypoint and its heading inside a simulated world.
 * The tests start a game and then work in two ways: Run steps the world through time, while a
 * direct Update, with target, radius and counter set by hand, isolates a single arrival decision.
 * Speed tells the phases apart, 2.5 being the fast one and 1 the slow one. The boost flag and the
 * temporary-horse timer are static and outlive a world, so the fixture puts them back after each
 * test.
 */
#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "platform/Navigation.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

class HorseTest : public GameFixture {
 protected:
  // Slot 0 is filled only once a game has started, so call this after StartGame. The reference
  // points into that game's world and must not be used once the world is reset.
  HoresController& First() { return *track().mapData.AllHoresList.at(0); }
  void TearDown() override {
    BootTime_Managment::IsActive = false;
    Plus_2_Hores_Managment::TimerCounter = 0;
    GameFixture::TearDown();
  }
};

TEST_F(HorseTest, NewHorseStartsFastAndSlowsAfterTwoOrThreeSeconds) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The store is shared by all rounds of the loop, so what the previous game saved must go
    // before the next can start with a new horse.
    store.DeleteAll();
    StartGame(seed);
    HoresController& h = First();
    EXPECT_FLOAT_EQ(h.Speed(), 2.5f);
    EXPECT_FLOAT_EQ(h.agent->speed(), 5);
    EXPECT_FLOAT_EQ(h.agent->acceleration(), 15);
    EXPECT_FLOAT_EQ(h.TargetRadios(), 3);
    EXPECT_FLOAT_EQ(h.RandomTargetRadios(), 0);
    EXPECT_EQ(h.Currat_target_pos(), track().Targets[0]->transform.position()) << "the first destination is exact";
    // A negative value means the horse has not slowed yet. If it never does, -1 is 3 away from 2
    // and 4 away from 3, so the check after the loop fails.
    double slowAt = -1;
    for (int f = 0; f < 5 * 60 && slowAt < 0; ++f) {
      Run(kFrame);
      if (h.Speed() == 1) slowAt = world->time();
    }
    EXPECT_TRUE(std::fabs(slowAt - 2) < 0.05 || std::fabs(slowAt - 3) < 0.05) << slowAt;
    EXPECT_FLOAT_EQ(h.TargetRadios(), 2) << "slow radii are the template's";
    EXPECT_FLOAT_EQ(h.RandomTargetRadios(), 1);
    EXPECT_FLOAT_EQ(h.agent->acceleration(), 10);
    world->Quit();
    world.reset();
  }
}

TEST_F(HorseTest, ArrivalNeedsADistanceStrictlyBelowTheRadiusAndTheIndexWraps) {
  StartGame();
  HoresController& h = First();
  const int last = static_cast<int>(track().Targets.size()) - 1;
  // The counter stands on the last waypoint, so the next arrival has to wrap to 0 rather than step
  // on.
  h.poscounter() = last;
  h.TargetRadios() = 3;
  h.RandomTargetRadios() = 0;
  Vector3 at = h.transform().position();
  // This puts the target exactly 3 away, equal to the radius. The later 2.99 is the smallest
  // change that shows the comparison is strict.
  h.Currat_target_pos() = at + Vector3{3, 0, 0};
  h.agent->isStopped() = true;
  h.Update();
  EXPECT_EQ(h.poscounter(), last) << "exactly at the radius is not there yet";
  h.Currat_target_pos() = at + Vector3{2.99f, 0, 0};
  h.Update();
  EXPECT_EQ(h.poscounter(), 0);
  EXPECT_EQ(h.Currat_target_pos(), track().Targets[0]->transform.position());
}

TEST_F(HorseTest, SpreadStaysWithinTheRadiusAtTheWaypointHeight) {
  StartGame();
  HoresController& h = First();
  h.RandomTargetRadios() = 2;
  h.TargetRadios() = 1e6f;  // arrives every frame
  for (int i = 0; i < 200; ++i) {
    h.Update();
    // Update has already moved the counter on, so it indexes the waypoint that the new target was
    // spread around.
    Vector3 w = track().Targets[static_cast<size_t>(h.poscounter())]->transform.position();
    // The bound is per axis, so the allowed area is a square: an offset of 2 on both x and z
    // passes although it is about 2.83 away.
    ASSERT_LE(std::fabs(h.Currat_target_pos().x - w.x), 2.0f);
    ASSERT_LE(std::fabs(h.Currat_target_pos().z - w.z), 2.0f);
    ASSERT_EQ(h.Currat_target_pos().y, w.y);
  }
}

TEST_F(HorseTest, BoostTimeHoldsEveryHorseFastUntilASecondAfterItEnds) {
  StartGame();
  // Four seconds is past the later of the two possible slow-down times, 3 s, so the horse is slow
  // whichever delay was drawn.
  Run(4);
  HoresController& h = First();
  ASSERT_EQ(h.Speed(), 1);
  BootTime_Managment::IsActive = true;
  Run(kFrame);
  EXPECT_EQ(h.Speed(), 2.5f);
  Run(5);
  EXPECT_EQ(h.Speed(), 2.5f);
  BootTime_Managment::IsActive = false;
  // The two runs bracket the one-second tail: at 0.9 s the horse is still fast, at 1.1 s it is
  // slow.
  Run(0.9);
  EXPECT_EQ(h.Speed(), 2.5f);
  Run(0.2);
  EXPECT_EQ(h.Speed(), 1);
}

TEST_F(HorseTest, TapRunsFastForSevenSecondsFromTheLastTap) {
  StartGame();
  Run(4);
  HoresController& h = First();
  h.FastRun(7);
  Run(5);
  h.FastRun(7);
  // The first tap alone would end at 7 s. The second, at 5 s, moves the end to 12 s, so the horse
  // is fast at 11.5 s and slow at 12.5 s.
  Run(6.5);
  EXPECT_EQ(h.Speed(), 2.5f) << "the second tap reschedules";
  Run(1);
  EXPECT_EQ(h.Speed(), 1);
}

// Every horse of a track reads one course; a course changed later reaches the horses put on
// the track afterwards, and a horse given a course of its own follows that one.
TEST_F(HorseTest, HorsesOfATrackShareOneCourse) {
  StartGame();
  Plus_2_Hores_Managment::TimerCounter = 1000;
  track().GanaretTempHores();
  HoresController& first = First();
  HoresController& second = *track().mapData.AllHoresList.back();
  ASSERT_NE(&first, &second);
  EXPECT_TRUE(first.Targtes.SharesWith(second.Targtes));
  EXPECT_EQ(first.Targtes.items(), track().Targets);

  const std::vector<GameObject*> before = track().Targets;
  // Shortening the track's list makes old and new courses differ, which shows whether a horse
  // reads the live list or the course it was given.
  track().Targets.pop_back();
  track().GanaretTempHores();
  HoresController& third = *track().mapData.AllHoresList.back();
  EXPECT_EQ(third.Targtes.items(), track().Targets);
  EXPECT_EQ(first.Targtes.items(), before) << "a horse on the way keeps the course it had";

  first.Targtes = std::vector<GameObject*>{before[2]};
  EXPECT_EQ(second.Targtes.items(), before);
  first.poscounter() = 0;
  first.RandomTargetRadios() = 0;
  // A target at the horse's own position is at distance 0, so the next Update counts as an
  // arrival.
  first.Currat_target_pos() = first.transform().position();
  first.agent->isStopped() = true;
  first.Update();
  EXPECT_EQ(first.poscounter(), 0) << "its own one-waypoint course wraps at once";
  EXPECT_EQ(first.Currat_target_pos(), before[2]->transform.position());
}

TEST_F(HorseTest, TemporaryHorseLapsWhileTheTimerRunsThenLeaves) {
  StartGame();
  Plus_2_Hores_Managment::TimerCounter = 1000;
  track().GanaretTempHores();
  Run(kFrame);
  HoresController* temp = track().mapData.AllHoresList.back();
  ASSERT_TRUE(temp->TempHores);
  temp->poscounter() = static_cast<int>(track().Targets.size()) - 1;
  temp->Currat_target_pos() = temp->transform().position();
  temp->Update();
  EXPECT_FALSE(temp->DestrildAfterArraiwDestination()) << "laps on while the boost runs";
  EXPECT_EQ(temp->poscounter(), 0);

  // The same arrival is staged again with only the timer changed, so the timer alone decides
  // between another lap and going home.
  Plus_2_Hores_Managment::TimerCounter = 0;
  temp->poscounter() = static_cast<int>(track().Targets.size()) - 1;
  temp->Currat_target_pos() = temp->transform().position();
  temp->Update();
  EXPECT_TRUE(temp->DestrildAfterArraiwDestination());
  EXPECT_EQ(temp->Currat_target_pos(), track().SpawnPos->transform.position());
  EXPECT_EQ(temp->_TargetRadios(), 0.5f);
  EXPECT_EQ(track().mapData.AllHoresList.size(), 2u) << "still listed until it arrives";

  // Let it run home.
  for (int i = 0; i < 60 * 60 && track().mapData.AllHoresList.size() == 2; ++i) Run(kFrame);
  EXPECT_EQ(track().mapData.AllHoresList.size(), 1u);
  EXPECT_EQ(track().mapData.TotalHores(), 1) << "temporary horses are never counted";
}

TEST_F(HorseTest, MoveTurnsTowardsTheTarget) {
  StartGame();
  HoresController& h = First();
  h.transform().SetRotation(Quaternion::identity());
  struct Case {
    Vector3 move;
    float speed, forward, turn;
  };
  // A move longer than 1 is cut to length 1 while a shorter one keeps its length, so z = 4 gives
  // forward 1 and z = 0.5 gives 0.5. The turn is the angle to the move times the speed, whatever
  // the length: a quarter turn at speed 2.5 gives about 3.93.
  const Case cases[] = {
      {{0, 0, 0.5f}, 1, 0.5f, 0},
      {{0, 0, 4}, 1, 1, 0},
      {{0, 0, 0}, 1, 0, 0},
      {{4, 0, 0}, 1, 0, kPi / 2},
      {{0.5f, 0, 0}, 2.5f, 0, kPi / 2 * 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.z << " speed " << c.speed);
    h.transform().SetRotation(Quaternion::identity());
    h.Move(c.move, c.speed);
    EXPECT_NEAR(h.m_ForwardAmount(), c.forward, 1e-5f);
    EXPECT_NEAR(h.m_TurnAmount(), c.turn, 1e-5f);
  }
}

// A horse runs as one row of the herd; hiding its track takes it out and showing it puts it
// back, and the components must tell the same story throughout.
TEST_F(HorseTest, AHorseOffItsTrackKeepsItsPlaceAndItsPlanAndSlowsDownOnTime) {
  StartGame();
  Run(0.5);
  HoresController& h = First();
  ASSERT_EQ(h.Speed(), 2.5f) << "still in its fast start";
  const Vector3 at = h.transform().position();
  const Vector3 heading = h.Currat_target_pos();
  track().gameObject()->SetActive(false);
  EXPECT_EQ(h.Currat_target_pos(), heading);
  EXPECT_EQ(h.agent->speed(), 5) << "the agent's settings come back with it";
  // With the 0.5 s already run this reaches 4.5 s, past either slow-down time.
  Run(4);
  EXPECT_EQ(h.transform().position(), at) << "a hidden horse does not run";
  EXPECT_EQ(h.Speed(), 1) << "its slow phase came while it was hidden";
  EXPECT_EQ(h.agent->acceleration(), 10);

  track().gameObject()->SetActive(true);
  Run(0.5);
  EXPECT_GT(Vector3::Distance(h.transform().position(), at), 0.1f) << "it runs on once shown";
  EXPECT_EQ(h.Speed(), 1);
  h.FastRun(1);
  Run(0.5);
  EXPECT_EQ(h.Speed(), 2.5f);
  Run(0.6);
  EXPECT_EQ(h.Speed(), 1) << "a slow phase planned in the herd comes on time";
}

TEST_F(HorseTest, AHorsePutSomewhereByGameCodeRunsOnFromThere) {
  StartGame();
  Run(1);
  HoresController& h = First();
  // Seven units is far more than one frame's run, so a horse that went on from its old place would
  // miss the 0.2 bound clearly.
  const Vector3 put = h.transform().position() + Vector3{0, 0, 7};
  h.transform().SetPosition(put);
  Run(kFrame);
  EXPECT_LT(Vector3::Distance(h.transform().position(), put), 0.2f) << "one frame's run from where it was put";
  // Turned right round: a frame turns a horse by less than a quarter of that.
  const Quaternion turned = Quaternion::AngleAxis(180, Vector3::up()) * h.transform().rotation();
  h.transform().SetRotation(turned);
  Run(kFrame);
  EXPECT_LT(Quaternion::Angle(h.transform().rotation(), turned), 60.0f) << "one frame's turn from the new heading";
}

TEST_F(HorseTest, ACopyOfARunningHorseStartsFromItsStateAndRunsOnItsOwn) {
  StartGame();
  Run(1);
  HoresController& h = First();
  GameObject* copy = world->Instantiate(*h.gameObject(), track().gameObject());
  auto* c = copy->GetComponent<HoresController>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Currat_target_pos(), h.Currat_target_pos());
  EXPECT_EQ(c->Speed(), h.Speed());
  EXPECT_EQ(copy->transform.position(), h.transform().position());
  // The copy is given the course explicitly before the first frame, so it has waypoints to run to.
  c->Targtes = h.Targtes;
  Run(kFrame);
  c->TargetRadios() = 42;
  EXPECT_NE(h.TargetRadios(), 42) << "each runs in a row of its own";
  const Vector3 before = h.transform().position();
  Run(0.2);
  EXPECT_NE(h.transform().position(), before);
}

}  // namespace
}  // namespace paddock::test
