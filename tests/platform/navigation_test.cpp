/*
 * Drives NavMeshAgent through whole World ticks and checks its motion over time: speeding up,
 * braking, turning, and starting over after a copy or a warp. MakeAgent puts an agent on a new
 * object, a test gives it a destination, and world.Tick(kFrame) moves it, while queries such as
 * desiredVelocity are also read between ticks without any movement. Two parameterised suites
 * repeat one motion with several speeds and accelerations. Expected distances come from the
 * formulas for constant acceleration, so the tolerances leave room for motion summed frame by
 * frame.
 */
#include "platform/Navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/World.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The stopping distance keeps the component's default here, so a test whose result depends on it
// has to set it after this call.
NavMeshAgent* MakeAgent(World& w, Vector3 at, float speed, float acceleration) {
  GameObject* obj = w.CreateObject("agent");
  obj->transform.SetPosition(at);
  auto* a = obj->AddComponent<NavMeshAgent>();
  a->speed() = speed;
  a->acceleration() = acceleration;
  return a;
}

struct RunCase {
  float speed, acceleration;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// RunCase for failures to show the case in words.
void PrintTo(const RunCase& c, std::ostream* os) { *os << "speed " << c.speed << ", acceleration " << c.acceleration; }

class FromRest : public testing::TestWithParam<RunCase> {};

TEST_P(FromRest, TakesTheTimeTheAccelerationImpliesAndNeverExceedsItsSpeed) {
  const RunCase& c = GetParam();
  World world;
  NavMeshAgent* agent = MakeAgent(world, {}, c.speed, c.acceleration);
  ASSERT_TRUE(agent->SetDestination({0, 0, 1000}));
  float rampTime = c.speed / c.acceleration;
  float t = 0;
  float maxSpeed = 0;
  for (int i = 0; i < 300; ++i) {
    world.Tick(kFrame);
    t += kFrame;
    float v = agent->velocity().magnitude();
    maxSpeed = std::max(maxSpeed, v);
    // For speed 5 and acceleration 15 the ramp lasts 1/3 s, which is 20 frames. The small margin
    // keeps rounding in the summed t from sending that last frame into the ramp branch.
    if (t < rampTime - 1e-4f) {
      EXPECT_NEAR(v, c.acceleration * t, 1e-3f) << "at " << t << " s";
    } else {
      EXPECT_NEAR(v, c.speed, 1e-3f) << "at " << t << " s";
    }
  }
  EXPECT_LE(maxSpeed, c.speed + 1e-5f);
  EXPECT_TRUE(Approximately(agent->velocity().normalized(), {0, 0, 1}));
  // Distance covered: the ramp, then full speed.
  float expected = 0.5f * c.speed * rampTime + c.speed * (t - rampTime);
  // For speed 5 and acceleration 15, expected is about 0.83 + 23.33 = 24.17 units and the
  // tolerance is 0.05 + 15 / 12 = 1.3. The part that grows with the acceleration covers the gap
  // between per-frame steps and a smooth ramp.
  EXPECT_NEAR(agent->transform().position().z, expected, 0.05f + c.acceleration * kFrame * kFrame * 300);
}

INSTANTIATE_TEST_SUITE_P(Navigation, FromRest,
                         testing::Values(RunCase{5, 15}, RunCase{2, 10}, RunCase{3.5f, 8}, RunCase{1, 0.5f}));

struct StopCase {
  float stoppingDistance;
  float speed;
  float acceleration;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << "stopping distance " << c.stoppingDistance << ", speed " << c.speed << ", acceleration " << c.acceleration;
}

class Arrival : public testing::TestWithParam<StopCase> {};

TEST_P(Arrival, NeverPassesTheDestinationAndStopsWithinTheStoppingDistance) {
  const StopCase& c = GetParam();
  World world;
  NavMeshAgent* agent = MakeAgent(world, {1, 0, 2}, c.speed, c.acceleration);
  agent->stoppingDistance() = c.stoppingDistance;
  Vector3 target{7, 0, 10};  // 10 units away
  agent->SetDestination(target);
  Vector3 dir = (target - Vector3{1, 0, 2}).normalized();
  for (int i = 0; i < 60 * 20; ++i) {
    world.Tick(kFrame);
    // Signed progress along the straight line: an overshoot reads as more than 10, whereas the
    // bare distance to the target looks the same on both sides of it.
    float along = Vector3::Dot(agent->transform().position() - Vector3{1, 0, 2}, dir);
    ASSERT_LE(along, 10 + 1e-4f) << "passed the destination after " << i + 1 << " frames";
    ASSERT_LE(agent->velocity().magnitude(), c.speed + 1e-5f);
  }
  float left = agent->remainingDistance();
  EXPECT_LE(left, c.stoppingDistance + 1e-3f);
  // With a stopping distance of 2 the agent must end between 1.5 and 2.001 units out; with 0 this
  // bound is 0 and only the upper one matters.
  EXPECT_GE(left, c.stoppingDistance * 0.75f) << "it stops near the edge of the stopping distance, not short of it";
  EXPECT_NEAR(agent->velocity().magnitude(), 0, 1e-3f) << "at rest";
  EXPECT_EQ(agent->desiredVelocity(), Vector3{});
}

// In the last case, reaching speed 12 at acceleration 2 would take 12 * 12 / (2 * 2) = 36 units,
// so the agent must brake before it ever gets to full speed.
INSTANTIATE_TEST_SUITE_P(Navigation, Arrival,
                         testing::Values(StopCase{0, 5, 15}, StopCase{2, 5, 15}, StopCase{0.5f, 2, 10},
                                         StopCase{3, 12, 2}));

TEST(Navigation, DesiredVelocityPointsAtTheDestinationAtSpeed) {
  World world;
  NavMeshAgent* agent = MakeAgent(world, {0, 0, 0}, 4, 8);
  agent->stoppingDistance() = 1;
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->remainingDistance(), 0);
  agent->SetDestination({30, 7, 40});
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), 50, 1e-4f) << "along the plane, ignoring the height";
  // The flat offset (30, 0, 40) has length 50, so its direction is (0.6, 0, 0.8), times the speed
  // of 4.
  EXPECT_TRUE(Approximately(agent->desiredVelocity(), {2.4f, 0, 3.2f}));
  agent->SetDestination({0.6f, 0, 0.8f});
  EXPECT_EQ(agent->desiredVelocity(), Vector3{}) << "already within the stopping distance";

  // The next destination is far outside the stopping distance, so a zero velocity can only come
  // from the stop flag.
  agent->isStopped() = true;
  agent->SetDestination({30, 0, 40});
  EXPECT_EQ(agent->desiredVelocity(), Vector3{});
}

// The horse asks for the desired velocity and the distance left in one call; whether it runs
// on depends on that distance being the one the agent reports on its own.
TEST(Navigation, TheDistanceLeftAskedWithTheDesiredVelocityIsTheAgentsOwn) {
  struct Case {
    const char* what;
    bool path;
    bool stopped;
    Vector3 destination;
  };
  const Case cases[] = {{"no path", false, false, {30, 0, 40}},
                        {"far", true, false, {30, 7, 40}},
                        {"within the stopping distance", true, false, {0.6f, 0, 0.8f}},
                        {"stopped", true, true, {30, 0, 40}},
                        {"on the destination", true, false, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    NavMeshAgent* agent = MakeAgent(world, {0, 0, 0}, 4, 8);
    agent->stoppingDistance() = 1;
    agent->isStopped() = c.stopped;
    if (c.path) agent->SetDestination(c.destination);
    const Vector3 pos = agent->transform().position();
    // A distance cannot be negative, so a path through the call that leaves this unwritten shows
    // up in the comparison below.
    float remaining = -1;
    agent->DesiredVelocityFrom(pos, remaining);
    EXPECT_EQ(remaining, agent->RemainingDistanceFrom(pos));
  }
}

TEST(Navigation, KeepsItsHeightAndTurnsOnlyWhenAllowed) {
  World world;
  NavMeshAgent* turning = MakeAgent(world, {0, 2, 0}, 5, 50);
  NavMeshAgent* fixed = MakeAgent(world, {0, 2, 0}, 5, 50);
  fixed->updateRotation() = false;
  turning->angularSpeed() = 120;
  for (NavMeshAgent* a : {turning, fixed}) a->SetDestination({100, 0, 0});  // to the right, lower
  world.Tick(kFrame);
  // One frame allows 120 / 60 = 2 degrees; the full quarter turn needs 45 frames, fewer than the
  // 60 that follow.
  EXPECT_NEAR(turning->transform().eulerAngles().y, 2, 1e-3f) << "at most 120 degrees a second";
  for (int i = 0; i < 60; ++i) world.Tick(kFrame);
  EXPECT_NEAR(turning->transform().eulerAngles().y, 90, 1e-2f);
  EXPECT_NEAR(fixed->transform().eulerAngles().y, 0, 1e-5f) << "the horses turn themselves";
  EXPECT_EQ(fixed->transform().position().y, 2);
  EXPECT_GT(fixed->transform().position().x, 3);
}

// Changes the agent's orders in Update, as the horse controller does.
class Driver : public Component {
 public:
  NavMeshAgent* agent = nullptr;
  float speed = 5;
  Vector3 seenAtUpdate;
  void Update() override {
    seenAtUpdate = transform().position();
    agent->speed() = speed;
    agent->SetDestination({0, 0, 100});
  }
};

TEST(Navigation, MovesAfterUpdateAndObeysALowerSpeedAtOnce) {
  World world;
  NavMeshAgent* agent = MakeAgent(world, {}, 5, 15);
  auto* driver = agent->gameObject()->AddComponent<Driver>();
  driver->agent = agent;
  world.Tick(kFrame);
  EXPECT_EQ(driver->seenAtUpdate, Vector3{});
  EXPECT_GT(agent->transform().position().z, 0) << "the orders of Update are followed in the same frame";
  for (int i = 0; i < 60; ++i) world.Tick(kFrame);
  ASSERT_NEAR(agent->velocity().magnitude(), 5, 1e-4f);
  driver->speed = 2;  // the slow phase
  world.Tick(kFrame);
  // The acceleration of 15 would take off only 0.25 in a frame and leave 4.75, so a lowered speed
  // has to cap the velocity directly.
  EXPECT_NEAR(agent->velocity().magnitude(), 2, 1e-4f);
}

TEST(Navigation, CopiesAndWarpsStartAtRestWithoutAPath) {
  World world;
  NavMeshAgent* agent = MakeAgent(world, {}, 5, 15);
  agent->stoppingDistance() = 0.25f;
  agent->SetDestination({0, 0, 100});
  for (int i = 0; i < 30; ++i) world.Tick(kFrame);
  ASSERT_GT(agent->velocity().magnitude(), 0);

  GameObject* copy = world.Instantiate(*agent->gameObject());
  auto* clone = copy->GetComponent<NavMeshAgent>();
  EXPECT_FALSE(clone->hasPath());
  EXPECT_EQ(clone->velocity(), Vector3{});
  EXPECT_EQ(clone->stoppingDistance(), 0.25f);
  Vector3 at = copy->transform.position();
  world.Tick(kFrame);
  EXPECT_EQ(copy->transform.position(), at) << "a copy without orders stays put";

  agent->Warp({50, 0, 50});
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ(agent->transform().position(), (Vector3{50, 0, 50}));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->velocity(), Vector3{});
}

}  // namespace
