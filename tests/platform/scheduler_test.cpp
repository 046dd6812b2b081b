#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/World.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Caller : public Component {
 public:
  Caller() {
    BindCall("Ping", &Caller::Ping);
    BindCall("Pong", &Caller::Pong);
    BindCall("Again", &Caller::Again);
  }
  std::vector<double> pings, pongs, agains;
  void Ping() { pings.push_back(world().time()); }
  void Pong() { pongs.push_back(world().time()); }
  void Again() {
    agains.push_back(world().time());
    if (agains.size() < 3) Invoke("Again", 1);
  }
};

struct SchedulerTest : testing::Test {
  World world;
  Caller* caller = world.CreateObject("caller")->AddComponent<Caller>();
  void Run(double seconds) {
    for (long i = std::lround(seconds / kFrame); i > 0; --i) world.Tick(kFrame);
  }
};

TEST_F(SchedulerTest, InvokeRunsOnceOnTheFirstFrameAtOrPastItsTime) {
  caller->Invoke("Ping", 0.5f);
  EXPECT_TRUE(caller->IsInvoking("Ping"));
  Run(0.49);
  EXPECT_TRUE(caller->pings.empty());
  Run(0.02);
  ASSERT_EQ(caller->pings.size(), 1u);
  EXPECT_NEAR(caller->pings[0], 0.5, kFrame);
  Run(2);
  EXPECT_EQ(caller->pings.size(), 1u);
  EXPECT_FALSE(caller->IsInvoking("Ping"));
}

TEST_F(SchedulerTest, RepeatingKeepsItsRateWithoutDrift) {
  caller->InvokeRepeating("Ping", 20, 20);
  Run(100.01);
  ASSERT_EQ(caller->pings.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(caller->pings[i], 20.0 * (i + 1), kFrame);
}

TEST_F(SchedulerTest, CancelByNameLeavesTheOtherNames) {
  caller->Invoke("Ping", 1);
  caller->Invoke("Pong", 1);
  caller->CancelInvoke("Ping");
  EXPECT_FALSE(caller->IsInvoking("Ping"));
  EXPECT_TRUE(caller->IsInvoking("Pong"));
  Run(2);
  EXPECT_TRUE(caller->pings.empty());
  EXPECT_EQ(caller->pongs.size(), 1u);
}

TEST_F(SchedulerTest, SeveralCallsOfOneNameMayBePending) {
  caller->Invoke("Ping", 0);
  caller->Invoke("Ping", 2);
  Run(3);
  ASSERT_EQ(caller->pings.size(), 2u);
  EXPECT_NEAR(caller->pings[1] - caller->pings[0], 2.0, kFrame);
}

TEST_F(SchedulerTest, CancelThenRescheduleMovesTheCall) {
  // The hot path: a horse held fast pushes its "SlowRun" back every frame.
  for (int i = 0; i < 120; ++i) {
    caller->CancelInvoke("Ping");
    caller->Invoke("Ping", 1);
    world.Tick(kFrame);
  }
  EXPECT_TRUE(caller->pings.empty());
  Run(0.95);  // the last schedule was made one frame before the loop ended
  EXPECT_TRUE(caller->pings.empty());
  Run(0.05);
  EXPECT_EQ(caller->pings.size(), 1u);

  caller->Invoke("Ping", 5);
  caller->CancelInvoke("Ping");
  caller->Invoke("Ping", 0.5f);  // earlier than the cancelled one
  Run(0.6);
  EXPECT_EQ(caller->pings.size(), 2u);
  Run(5);
  EXPECT_EQ(caller->pings.size(), 2u);
}

TEST_F(SchedulerTest, ACallCanScheduleItselfAgain) {
  caller->Invoke("Again", 1);
  Run(10);
  ASSERT_EQ(caller->agains.size(), 3u);
  EXPECT_NEAR(caller->agains[2], 3.0, 2 * kFrame);
}

TEST_F(SchedulerTest, ZeroDelayFromACallWaitsForTheNextFrame) {
  struct Looper : Component {
    int runs = 0;
    Looper() { BindCall("Loop", &Looper::Loop); }
    void Loop() {
      ++runs;
      Invoke("Loop", 0);
    }
  };
  auto* l = world.CreateObject("l")->AddComponent<Looper>();
  l->Invoke("Loop", 0);
  Run(10 * kFrame);
  EXPECT_EQ(l->runs, 10);
}

// Copies share their bindings; a name bound later on one side is that side's alone, and each
// side's calls run on itself.
TEST_F(SchedulerTest, ACopyRunsItsCallsOnItselfAndKeepsLaterBindingsToItself) {
  struct Late : Caller {
    int lates = 0;
    void BindLate() { BindCall("Late", &Late::OnLate); }
    void OnLate() { ++lates; }
  };
  GameObject* go = world.CreateObject("template");
  auto* a = go->AddComponent<Late>();
  auto* b = world.Instantiate(*go)->GetComponent<Late>();
  b->BindLate();
  EXPECT_TRUE(b->HasBinding("Late"));
  EXPECT_FALSE(a->HasBinding("Late"));
  EXPECT_TRUE(b->HasBinding("Ping"));
  b->Invoke("Ping", 0);
  b->Invoke("Late", 0);
  EXPECT_FALSE(go->SendMessage("Late"));
  Run(2 * kFrame);
  EXPECT_EQ(b->pings.size(), 1u);
  EXPECT_TRUE(a->pings.empty());
  EXPECT_EQ(b->lates, 1);
  EXPECT_EQ(a->lates, 0);

  // A copy still sharing the template's bindings keeps them when the template goes.
  auto* c = world.Instantiate(*go)->GetComponent<Late>();
  world.Destroy(go);
  Run(kFrame);
  c->Invoke("Ping", 0);
  Run(2 * kFrame);
  EXPECT_EQ(c->pings.size(), 1u);
}

TEST_F(SchedulerTest, EachComponentKeepsItsOwnCallsWhileOthersRunAndGoAroundThem) {
  // Calls of two owners made in turn, so that each owner's calls lie between the other's and
  // run from the front, the middle and the end of what each owner has pending.
  Caller* other = world.CreateObject("other")->AddComponent<Caller>();
  caller->Invoke("Pong", 2);
  other->Invoke("Ping", 1);
  caller->Invoke("Ping", 1);
  other->Invoke("Pong", 3);
  caller->Invoke("Again", 4);
  other->Invoke("Again", 0.5f);
  Run(1.1);
  EXPECT_EQ(caller->pings.size(), 1u);
  EXPECT_EQ(other->pings.size(), 1u);
  EXPECT_EQ(other->agains.size(), 1u);
  EXPECT_TRUE(other->IsInvoking("Again"));  // it scheduled itself again
  EXPECT_FALSE(caller->IsInvoking("Ping"));
  EXPECT_TRUE(caller->IsInvoking("Pong"));
  EXPECT_TRUE(caller->IsInvoking("Again"));
  caller->CancelInvoke("Pong");
  EXPECT_FALSE(caller->IsInvoking("Pong"));
  EXPECT_TRUE(other->IsInvoking("Pong"));
  caller->Invoke("Pong", 0.2f);  // takes back the cancelled call
  world.Destroy(other->gameObject());
  Run(0.3);
  EXPECT_EQ(caller->pongs.size(), 1u);
  EXPECT_FALSE(caller->IsInvoking("Pong"));
  EXPECT_TRUE(caller->IsInvoking("Again"));
  EXPECT_EQ(world.scheduler().pendingCount(), 1u);
  Run(5);  // at 4, 5 and 6 seconds
  EXPECT_EQ(caller->agains.size(), 3u);
  EXPECT_FALSE(caller->IsInvoking());
  EXPECT_EQ(world.scheduler().pendingCount(), 0u);
}

TEST_F(SchedulerTest, DestroyedComponentDropsItsCalls) {
  caller->Invoke("Ping", 1);
  world.Destroy(caller->gameObject());
  world.Tick(kFrame);
  EXPECT_EQ(world.scheduler().pendingCount(), 0u);
  Run(2);  // must not call into freed memory
}

}  // namespace
