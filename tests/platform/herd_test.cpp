#include "platform/Herd.h"

#include <gtest/gtest.h>

#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "tests/support/Sanitizer.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr Vector3 kShift{20, 0, 0};

// The smallest driver: heads for one point and never arrives.
class Walker : public Component, public RunnerDriver {
 public:
  Vector3 goal;
  void Start() override {
    DriveState& d = drive();
    d.target = goal;
    d.radius = 0;
    d.gait = 1.5f;
    Join();
  }
  void OnEnable() override {
    if (started()) Join();
  }
  void Join() { world().Service<Herd>().Join(*this, *this, drive(), *GetComponent<NavMeshAgent>(), nullptr, 0, 0); }
  void OnDisable() override {
    if (herded()) herd_->Leave(herdRow_);
  }
  void Update() override {
    if (herded()) herd_->Drive(herdRow_, Time::deltaTime());
  }
  bool Arrived() override { return true; }
};

bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

struct ParentCase {
  const char* what;
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
};

// The herd places its runners with its own copy of the transform's arithmetic (world position
// through the parents, and back into the parent's space): under any parent, a runner must land
// where the same agent stepped through its transform lands, to the bit.
TEST(Herd, ARunnerMovesAsTheSameAgentOutsideTheHerdUnderAnyParent) {
  const ParentCase cases[] = {
      {"a plain track", {30, 0, -4}, {}, {1, 1, 1}},
      {"a turned track", {30, 0, -4}, {0, 37, 0}, {1, 1, 1}},
      {"a turned and scaled track", {-12, 2, 9}, {5, 120, 0}, {2, 1.5f, 0.5f}},
  };
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    GameObject* row = world.CreateObject("row");
    row->transform.SetLocalPosition({1, 0, 1});
    GameObject* track = world.CreateObject("track", row);
    track->transform.SetLocalPosition(c.position);
    track->transform.SetLocalEulerAngles(c.euler);
    track->transform.SetLocalScale(c.scale);
    const Vector3 start{3, 0, 2}, goal{40, 0, 25};

    GameObject* herded = world.CreateObject("herded", track);
    herded->transform.SetPosition(start);
    auto* a = herded->AddComponent<NavMeshAgent>();
    a->acceleration() = 6;
    a->updateRotation() = false;
    herded->AddComponent<Walker>()->goal = goal;

    GameObject* plain = world.CreateObject("plain", track);
    plain->transform.SetPosition(start);
    auto* b = plain->AddComponent<NavMeshAgent>();
    b->acceleration() = 6;
    b->updateRotation() = false;
    b->speed() = 3;  // the walker's gait, doubled
    b->SetDestination(goal);

    world.Tick(kFrame);
    ASSERT_TRUE(herded->GetComponent<Walker>()->herded());
    for (int f = 0; f < 240; ++f) {
      // The track moves now and then under its runners (game code between frames).
      if (f % 60 == 30) {
        track->transform.SetLocalPosition(track->transform.localPosition() + Vector3{0.5f, 0, -0.25f});
        track->transform.SetLocalEulerAngles(track->transform.localEulerAngles() + c.euler * 0.1f);
      }
      world.Tick(kFrame);
      ASSERT_EQ(herded->transform.position(), plain->transform.position()) << "frame " << f;
      ASSERT_EQ(herded->transform.localPosition(), plain->transform.localPosition()) << "frame " << f;
    }
    EXPECT_GT(Vector3::Distance(herded->transform.position(), start), 5.0f) << "it ran";
  }
}

// Game code run by one runner's arrival may move what others run on: the rows after it in the
// same pass find the track where it is now.
TEST(Herd, ATrackMovedByAnArrivalIsWhereTheNextRowsFindIt) {
  struct Mover : Walker {
    GameObject* track = nullptr;  // moved on the first arrival
    int arrivals = 0;
    bool Arrived() override {
      if (++arrivals == 1 && track) track->transform.SetLocalPosition(track->transform.localPosition() + kShift);
      drive().target = {1000, 0, 1000};
      return true;
    }
  };
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "a turned track" : "a plain track");
    World world;
    GameObject* track = world.CreateObject("track");
    if (turned) track->transform.SetLocalEulerAngles({0, 90, 0});
    Mover* movers[2];
    for (Mover*& m : movers) {
      GameObject* o = world.CreateObject("runner", track);
      o->AddComponent<NavMeshAgent>()->updateRotation() = false;
      m = o->AddComponent<Mover>();
    }
    world.Tick(kFrame);
    ASSERT_EQ(world.Service<Herd>().links(0).object(), movers[0]->gameObject());
    // The first arrives at the next pass and moves the track; the second is as far from its
    // target as the track is about to move towards it.
    movers[0]->track = track;
    movers[0]->drive().target = movers[0]->transform().position();
    movers[0]->drive().radius = 1;
    movers[1]->drive().target = movers[1]->transform().position() + kShift;
    movers[1]->drive().radius = 1;
    world.Tick(kFrame);
    EXPECT_EQ(movers[0]->arrivals, 1);
    EXPECT_EQ(movers[1]->arrivals, 1) << "the track had moved when its row was driven";
  }
}

// Game code run at a runner's arrival sees every row before it already driven in this pass and
// none after it, and a row after it is driven from what that code wrote, wherever the arriving
// row falls among the rows the pass drives together.
TEST(Herd, AnArrivalSeesTheRowsBeforeItDrivenAndTheRowsAfterItAsItLeftThem) {
  struct Arriver : Walker {
    Arriver* before = nullptr;  // set on the one that arrives
    Arriver* after = nullptr;
    Quaternion beforeSeen, afterSeen;
    int arrivals = 0;
    bool Arrived() override {
      ++arrivals;
      if (before) {
        beforeSeen = before->transform().rotation();
        afterSeen = after->transform().rotation();
        // The next row is told to stop where it stands: it arrives in this same pass.
        after->drive().target = after->transform().position();
        after->drive().radius = 1;
      }
      drive().target = {1000, 0, 1000};
      drive().radius = 0;
      return true;
    }
  };
  constexpr int kRunners = 20;
  for (const int arriving : {1, 7, 8, 12, 18}) {
    SCOPED_TRACE(arriving);
    World world;
    GameObject* track = world.CreateObject("track");
    std::vector<Arriver*> runners;
    for (int i = 0; i < kRunners; ++i) {
      GameObject* o = world.CreateObject("runner", track);
      o->transform.SetPosition({2.0f * static_cast<float>(i), 0, 0});
      o->AddComponent<NavMeshAgent>()->updateRotation() = false;
      Arriver* a = o->AddComponent<Arriver>();
      a->goal = {2.0f * static_cast<float>(i) + 60, 0, 25};  // off to the side: they keep turning
      runners.push_back(a);
    }
    for (int f = 0; f < 3; ++f) world.Tick(kFrame);
    ASSERT_EQ(world.Service<Herd>().size(), static_cast<size_t>(kRunners));
    Arriver& a = *runners[static_cast<size_t>(arriving)];
    a.before = runners[static_cast<size_t>(arriving - 1)];
    a.after = runners[static_cast<size_t>(arriving + 1)];
    a.drive().target = a.transform().position();
    a.drive().radius = 1;
    const Quaternion beforeWas = a.before->transform().rotation();
    const Quaternion afterWas = a.after->transform().rotation();
    world.Tick(kFrame);
    ASSERT_EQ(a.arrivals, 1);
    ASSERT_FALSE(Same(a.before->transform().rotation(), beforeWas)) << "the row before turned in this pass";
    EXPECT_TRUE(Same(a.beforeSeen, a.before->transform().rotation())) << "and had turned when the arrival ran";
    EXPECT_TRUE(Same(a.afterSeen, afterWas)) << "the row after had not been driven yet";
    EXPECT_EQ(a.after->arrivals, 1) << "the row after was driven from the target the arrival gave it";
  }
}

// A runner's moves are written to its row, not through its transform: a trigger it carries is
// still placed where the runner now is, though nothing else in the world moves.
TEST(Herd, ATriggerARunnerCarriesMeetsAStillProbeOnTheWay) {
  struct Hits : Component {
    int count = 0;
    void OnTriggerEnter(Collider&) override { ++count; }
  };
  World world;
  GameObject* runner = world.CreateObject("runner");
  runner->AddComponent<NavMeshAgent>()->updateRotation() = false;
  runner->AddComponent<Walker>()->goal = {40, 0, 0};
  GameObject* carried = world.CreateObject("carried", runner);
  carried->AddComponent<BoxCollider>()->isTrigger = true;
  GameObject* probe = world.CreateObject("probe");
  probe->transform.SetPosition({4, 0, 0});
  probe->AddComponent<SphereCollider>()->radius = 0.1f;
  probe->AddComponent<Rigidbody>()->isKinematic = true;
  auto* hits = probe->AddComponent<Hits>();
  for (int i = 0; i < 240 && hits->count == 0; ++i) world.Tick(kFrame);
  ASSERT_EQ(world.Service<Herd>().size(), 1u);
  EXPECT_EQ(hits->count, 1);
}

// Rows keep the drivers' creation order whatever order they joined in, and a runner that
// leaves gives its state back to its components.
TEST(Herd, RowsFollowCreationOrderAndALeaverTakesItsStateBack) {
  World world;
  std::vector<GameObject*> objs;
  for (int i = 0; i < 4; ++i) {
    GameObject* o = world.CreateObject("w" + std::to_string(i));
    o->AddComponent<NavMeshAgent>();
    o->AddComponent<Walker>()->goal = {10.0f * static_cast<float>(i + 1), 0, 0};
    o->SetActive(i % 2 == 0);  // the odd ones join later
    objs.push_back(o);
  }
  world.Tick(kFrame);
  objs[3]->SetActive(true);
  world.Tick(kFrame);
  objs[1]->SetActive(true);
  world.Tick(kFrame);
  Herd& herd = world.Service<Herd>();
  ASSERT_EQ(herd.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(herd.links(i).object(), objs[static_cast<size_t>(i)]) << i;

  auto* agent = objs[2]->GetComponent<NavMeshAgent>();
  agent->speed() = 7;
  world.Tick(kFrame);
  const Vector3 at = objs[2]->transform.position();
  const Vector3 velocity = agent->velocity();
  objs[2]->SetActive(false);
  EXPECT_FALSE(objs[2]->GetComponent<Walker>()->herded());
  EXPECT_EQ(objs[2]->transform.position(), at);
  EXPECT_EQ(agent->velocity(), velocity);
  EXPECT_EQ(agent->speed(), 3) << "the gait the drive set, doubled";
  EXPECT_EQ(objs[2]->GetComponent<Walker>()->drive().target, (Vector3{30, 0, 0}));
  world.Tick(kFrame);
  ASSERT_EQ(herd.size(), 3u) << "its row went with the next pass";
  for (int i = 0; i < 3; ++i) EXPECT_NE(herd.links(i).object(), objs[2]);
  EXPECT_EQ(objs[2]->transform.position(), at) << "and nothing moved it since";
  objs[2]->SetActive(true);
  world.Tick(kFrame);
  EXPECT_EQ(herd.size(), 4u);
  EXPECT_EQ(herd.links(2).object(), objs[2]) << "back in its place";
}

// A stable's own states made together and freed together (its horses join the herd a frame
// later) leave none of their pages behind but a spare; a state keeps its value while others
// around it come and go, and the slots given back are taken again before a page is added.
TEST(StatePool, StatesMadeAndFreedTogetherGiveTheirPagesBack) {
  using Pool = StatePool<AgentState>;
  const size_t before = Pool::pages();
  std::vector<AgentState*> made;
  for (int i = 0; i < 5000; ++i) {
    AgentState s;
    s.speed = static_cast<float>(i);
    made.push_back(Pool::Make(s));
  }
  const size_t full = Pool::pages();
  EXPECT_GT(full, before + 1);
  for (size_t i = 0; i < made.size(); i += 2) {
    Pool::Free(made[i]);
#ifdef PADDOCK_TEST_ASAN
    EXPECT_TRUE(__asan_address_is_poisoned(made[i])) << "a use of a state given back is caught";
#endif
    made[i] = nullptr;
  }
  for (size_t i = 1; i < made.size(); i += 2) ASSERT_EQ(made[i]->speed, static_cast<float>(i)) << i;
  for (size_t i = 0; i < made.size(); i += 2) made[i] = Pool::Make(AgentState{});
  EXPECT_EQ(Pool::pages(), full) << "the free slots were taken first";
  for (AgentState* s : made) Pool::Free(s);
  EXPECT_LE(Pool::pages(), before + 1);
}

}  // namespace
