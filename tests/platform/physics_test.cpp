/*
 * Runs the physics through a World: triggers, falling bodies, rays and taps. ContactSpy components
 * write each notice into a shared Journal as text, so comparing its entries checks who was told,
 * of what, and in which order across objects. Most tests pose objects by hand, call
 * world.Tick(kFrame) for one fixed step and read the journal; a change of pose or settings has to
 * be followed by a tick before its contacts appear. Raycasts are asked directly, and taps go
 * through the World's pointer queue.
 */
#include "platform/Physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/World.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 50.0f;  // one fixed step per frame

struct Journal {
  std::vector<std::string> entries;
};

// Writes "who:Kind:other" for every contact or tap its object hears about.
class ContactSpy : public Component {
 public:
  ContactSpy(Journal* j, std::string n) : journal(j), name(std::move(n)) {}
  Journal* journal;
  std::string name;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& other) override {
    journal->entries.push_back(name + ":Trigger:" + other.gameObject()->name);
  }
  void OnCollisionEnter(Collision& c) override {
    // Copied, so a test can look at the details after the callback has returned.
    collisions.push_back(c);
    journal->entries.push_back(name + ":Collision:" + c.gameObject->name);
  }
  void OnMouseDown() override { journal->entries.push_back(name + ":MouseDown"); }
};

using Entries = std::vector<std::string>;

// No Rigidbody is added, so something with a body has to come along before this trigger reports
// anything.
GameObject* MakeTrigger(World& w, Journal& j, const std::string& name, Vector3 pos, Vector3 size) {
  GameObject* obj = w.CreateObject(name);
  obj->transform.SetPosition(pos);
  auto* box = obj->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = size;
  obj->AddComponent<ContactSpy>(&j, name);
  return obj;
}

// A horse as the game makes them: a kinematic body and a box, moved by game code.
GameObject* MakeHorse(World& w, Journal* j, const std::string& name, Vector3 pos) {
  GameObject* obj = w.CreateObject(name);
  obj->tag = "Hores";
  obj->transform.SetPosition(pos);
  obj->AddComponent<BoxCollider>()->size = {0.5f, 1, 1};
  obj->AddComponent<Rigidbody>()->isKinematic = true;
  // Without a journal the horse stays silent and only the other side of a contact is recorded.
  if (j) obj->AddComponent<ContactSpy>(j, name);
  return obj;
}

TEST(Triggers, EnterOncePerEntryAndAgainAfterParting) {
  World world;
  Journal j;
  MakeTrigger(world, j, "finish", {0, 0, 0}, {4, 2, 0.5f});
  GameObject* horse = MakeHorse(world, &j, "horse", {0, 0, -5});

  // Walk through the line, out the other side, then back through it.
  std::vector<float> path = {-5, -1, -0.3f, 0, 0.3f, 1, 5, 0.2f, 0.1f, 5};
  std::vector<size_t> countAfter;
  // The line reaches 0.25 along z and the horse 0.5, so they overlap while |z| is below 0.75. Of
  // the path, -0.3, 0 and 0.3 form one entry and 0.2 and 0.1 a second; each entry adds two
  // notices, one for each side.
  for (float z : path) {
    horse->transform.SetPosition({0, 0, z});
    world.Tick(kFrame);
    countAfter.push_back(j.entries.size());
  }
  EXPECT_EQ(countAfter, (std::vector<size_t>{0, 0, 2, 2, 2, 2, 2, 4, 4, 4}));
  EXPECT_EQ(j.entries,
            (Entries{"finish:Trigger:horse", "horse:Trigger:finish", "finish:Trigger:horse", "horse:Trigger:finish"}))
      << "both objects hear of each entry, the trigger first";
}

TEST(Triggers, NeedABodyOnOneSide) {
  World world;
  Journal j;
  MakeTrigger(world, j, "a", {0, 0, 0}, {2, 2, 2});
  MakeTrigger(world, j, "b", {0.5f, 0, 0}, {2, 2, 2});
  GameObject* plain = world.CreateObject("plain");
  plain->AddComponent<SphereCollider>();
  for (int i = 0; i < 3; ++i) world.Tick(kFrame);
  EXPECT_TRUE(j.entries.empty()) << "colliders without a body never meet";

  GameObject* horse = MakeHorse(world, &j, "horse", {0, 0, 0});
  world.Tick(kFrame);
  // The horse also overlaps the plain sphere at the origin, yet hears nothing of it: a kinematic
  // body and a solid without a body do not meet. The two triggers report in the order they were
  // made.
  EXPECT_EQ(j.entries, (Entries{"a:Trigger:horse", "horse:Trigger:a", "b:Trigger:horse", "horse:Trigger:b"}));
  (void)horse;
}

TEST(Triggers, HorsesEnteringInOneStepAreReportedOneAfterTheOtherInCreationOrder) {
  World world;
  Journal j;
  MakeTrigger(world, j, "finish", {0, 0, 0}, {20, 2, 0.5f});
  GameObject* first = MakeHorse(world, nullptr, "first", {-3, 0, -5});
  GameObject* gone = MakeHorse(world, nullptr, "gone", {0, 0, -5});
  GameObject* second = MakeHorse(world, nullptr, "second", {3, 0, -5});
  // The removed horse frees its place in the physics world; the newest horse takes it,
  // yet it is still reported last.
  world.Destroy(gone);
  // This step lets the physics world notice the removal before the third horse is made, so that
  // the freed place is there to be taken.
  world.Tick(kFrame);
  GameObject* third = MakeHorse(world, nullptr, "third", {6, 0, -5});
  world.Tick(kFrame);

  // Moved newest first, so that the order of the moves cannot be mistaken for the creation order
  // expected below.
  for (GameObject* h : {third, second, first}) h->transform.SetPosition({h->transform.position().x, 0, 0});
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"finish:Trigger:first", "finish:Trigger:second", "finish:Trigger:third"}));
}

// Removes another horse from the scene and adds colliders while it is being told of an entry.
class Meddler : public Component {
 public:
  GameObject* victim = nullptr;
  void OnTriggerEnter(Collider&) override {
    if (victim) victim->SetActive(false);
    // Cleared so that later entries hide nobody; without this, showing the horse again would only
    // get it hidden once more if the pointer were still set.
    victim = nullptr;
    // Enough new colliders to make the physics world's lists grow in the middle of delivery, which
    // would expose references held across a callback. They are solids without a body, so they add
    // no contacts with the kinematic horses.
    for (int i = 0; i < 200; ++i) world().CreateObject("extra")->AddComponent<SphereCollider>();
  }
};

TEST(Triggers, AHandlerMayChangeTheSceneWhileNoticesAreDelivered) {
  World world;
  Journal j;
  GameObject* finish = MakeTrigger(world, j, "finish", {0, 0, 0}, {20, 2, 0.5f});
  // Added after the spy that MakeTrigger put on the object, and the expected journal has the entry
  // of the first horse written before the second is hidden.
  auto* meddler = finish->AddComponent<Meddler>();
  GameObject* a = MakeHorse(world, &j, "a", {0, 0, 0});
  GameObject* b = MakeHorse(world, &j, "b", {1, 0, 0});
  meddler->victim = b;
  // Both horses enter in this one step. The notice for the first hides the second, and the pair
  // still waiting for delivery must then be dropped on both sides.
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"finish:Trigger:a", "a:Trigger:finish"}))
      << "a horse hidden by an earlier handler hears nothing";

  b->SetActive(true);
  world.Tick(kFrame);
  EXPECT_EQ(j.entries.back(), "b:Trigger:finish") << "shown again inside the trigger, it enters anew";
  (void)a;
}

TEST(Triggers, ADisabledColliderEntersAgainWhenEnabledInside) {
  World world;
  Journal j;
  MakeTrigger(world, j, "zone", {0, 0, 0}, {4, 4, 4});
  GameObject* horse = MakeHorse(world, &j, "horse", {0, 0, 0});
  world.Tick(kFrame);
  ASSERT_EQ(j.entries.size(), 2u);
  horse->GetComponent<BoxCollider>()->SetEnabled(false);
  // This step sees the pair apart and ends the contact; enabling the collider then starts a new
  // one, with two more notices.
  world.Tick(kFrame);
  horse->GetComponent<BoxCollider>()->SetEnabled(true);
  world.Tick(kFrame);
  EXPECT_EQ(j.entries.size(), 4u);
}

TEST(Triggers, ABodyCarriesTheCollidersBelowIt) {
  World world;
  Journal j;
  MakeTrigger(world, j, "zone", {0, 0, 0}, {4, 4, 4});
  GameObject* rider = world.CreateObject("rider");
  rider->transform.SetPosition({0, 0, -10});
  GameObject* saddle = world.CreateObject("saddle", rider);
  auto* box = saddle->AddComponent<BoxCollider>();
  saddle->AddComponent<ContactSpy>(&j, "saddle");
  // The collider looks for its body up the hierarchy, and at this point neither the saddle nor the
  // rider has one.
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  auto* body = rider->AddComponent<Rigidbody>();
  body->isKinematic = true;
  rider->AddComponent<ContactSpy>(&j, "rider");
  EXPECT_EQ(box->attachedRigidbody(), body);

  rider->transform.SetPosition({0, 0, 0});
  world.Tick(kFrame);
  // The trigger is told of the saddle, which holds the collider, and not of the rider, which holds
  // the body. The rider's own notice comes last.
  EXPECT_EQ(j.entries, (Entries{"zone:Trigger:saddle", "saddle:Trigger:zone", "rider:Trigger:zone"}))
      << "the body's object hears of its child's contacts";

  // Without its body the collider is static, and static colliders never meet.
  j.entries.clear();
  body->SetEnabled(false);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  // Out and back in again, with a step for each, so a missing notice cannot be put down to a
  // contact that simply went on.
  rider->transform.SetPosition({0, 0, -10});
  world.Tick(kFrame);
  rider->transform.SetPosition({0, 0, 0});
  world.Tick(kFrame);
  EXPECT_TRUE(j.entries.empty());
  body->SetEnabled(true);
  world.Tick(kFrame);
  // The rider is already inside, so giving the body back is enough to begin the contact, with the
  // same three notices as before.
  EXPECT_EQ(j.entries.size(), 3u);
}

struct PlacementCase {
  const char* what;
  Vector3 triggerPosition;
  Vector3 triggerEuler;
  Vector3 triggerScale;
  Vector3 center;
  Vector3 size;  // box; zero size means a sphere of radius 0.5
  Vector3 probe;
  bool overlaps;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

// Each case poses one trigger and puts two small probes at the same point; both must meet it or
// both must miss.
class ColliderPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(ColliderPlacement, FollowsItsTransform) {
  const PlacementCase& c = GetParam();
  World world;
  Journal j;
  // The parent carries the pose, so the collider's world pose goes through the hierarchy.
  GameObject* parent = world.CreateObject("parent");
  parent->transform.SetPosition(c.triggerPosition);
  parent->transform.SetEulerAngles(c.triggerEuler);
  parent->transform.SetLocalScale(c.triggerScale);
  GameObject* zone = world.CreateObject("zone", parent);
  Collider* col;
  if (c.size == Vector3{}) {
    col = zone->AddComponent<SphereCollider>();
  } else {
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = c.size;
    col = box;
  }
  col->isTrigger = true;
  col->center = c.center;
  zone->AddComponent<ContactSpy>(&j, "zone");

  // A small ball, and a small box turned against the trigger (boxes meet boxes by other maths).
  GameObject* ball = world.CreateObject("ball");
  ball->transform.SetPosition(c.probe);
  ball->AddComponent<SphereCollider>()->radius = 0.05f;
  ball->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* cube = world.CreateObject("cube");
  cube->transform.SetPosition(c.probe);
  cube->transform.SetEulerAngles({0, 30, 0});
  cube->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
  cube->AddComponent<Rigidbody>()->isKinematic = true;
  world.Tick(kFrame);
  Entries expected;
  // Only the zone carries a spy, so each probe leaves one entry, in the order the probes were
  // created.
  if (c.overlaps) expected = {"zone:Trigger:ball", "zone:Trigger:cube"};
  EXPECT_EQ(j.entries, expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ColliderPlacement,
    testing::Values(
        PlacementCase{"inside a plain box", {}, {}, {1, 1, 1}, {}, {2, 2, 2}, {0.9f, 0, 0}, true},
        PlacementCase{"beside a plain box", {}, {}, {1, 1, 1}, {}, {2, 2, 2}, {1.2f, 0, 0}, false},
        PlacementCase{
            "on a finish line turned 45 degrees", {}, {0, 45, 0}, {1, 1, 1}, {}, {10, 1, 0.2f}, {3, 0, -3}, true},
        PlacementCase{"inside the turned line's world box but off the line",
                      {},
                      {0, 45, 0},
                      {1, 1, 1},
                      {},
                      {10, 1, 0.2f},
                      {3, 0, 3},
                      false},
        PlacementCase{"at the centre offset turned with the object",
                      {},
                      {0, 90, 0},
                      {1, 1, 1},
                      {0, 0, 5},
                      {1, 1, 1},
                      {5, 0, 0},
                      true},
        PlacementCase{
            "where the unturned offset would be", {}, {0, 90, 0}, {1, 1, 1}, {0, 0, 5}, {1, 1, 1}, {0, 0, 5}, false},
        PlacementCase{"inside a box stretched by scale", {}, {}, {3, 1, 1}, {}, {1, 1, 1}, {1.4f, 0, 0}, true},
        PlacementCase{"beyond the stretched box", {}, {}, {3, 1, 1}, {}, {1, 1, 1}, {1.6f, 0, 0}, false},
        PlacementCase{"inside a sphere grown by scale", {10, 0, 0}, {}, {2, 2, 2}, {}, {}, {10.9f, 0, 0}, true},
        PlacementCase{"beyond the grown sphere", {10, 0, 0}, {}, {2, 2, 2}, {}, {}, {11.2f, 0, 0}, false}));

// Colliders that stand still are not placed again each step; whatever moves or reshapes one
// later, by its own transform, a parent's or its settings, is seen in the next step.
TEST(Triggers, ATriggerThatMovesOrChangesLaterIsMetWhereItIsNow) {
  struct Case {
    const char* what;
    std::function<void(GameObject& zone, GameObject& parent, GameObject& elsewhere)> change;
  };
  const Case cases[] = {
      {"its object moves",
       [](GameObject& z, GameObject&, GameObject&) {
         z.transform.SetLocalPosition({5, 0, 0});
       }},
      {"its parent moves",
       [](GameObject&, GameObject& p, GameObject&) {
         p.transform.SetPosition({5, 0, 0});
       }},
      {"its parent turns", [](GameObject&, GameObject& p, GameObject&) { p.transform.Rotate(0, -90, 0); }},
      {"its parent grows",
       [](GameObject&, GameObject& p, GameObject&) {
         // A box of width 1 becomes 12 wide and reaches from -6 to 6, past the probe at 5. The
         // case that sets size.x to 12 gets the same reach without touching a transform.
         p.transform.SetLocalScale({12, 1, 1});
       }},
      {"it moves to a parent elsewhere", [](GameObject& z, GameObject&, GameObject& e) { z.SetParent(&e, false); }},
      {"its box grows", [](GameObject& z, GameObject&, GameObject&) { z.GetComponent<BoxCollider>()->size.x = 12; }},
      {"its centre shifts",
       [](GameObject& z, GameObject&, GameObject&) {
         z.GetComponent<BoxCollider>()->center = {5, 0, 0};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    Journal j;
    GameObject* parent = world.CreateObject("parent");
    GameObject* elsewhere = world.CreateObject("elsewhere");
    elsewhere->transform.SetPosition({5, 0, 0});
    GameObject* zone = MakeTrigger(world, j, "zone", {0, 0, 0}, {1, 1, 1});
    zone->SetParent(parent);
    zone->transform.SetLocalPosition({0, 0, 0});
    zone->GetComponent<BoxCollider>()->center = {};
    // At the origin a turning parent would leave the trigger in place, so this case needs an
    // offset for the turn to act on.
    if (c.what == std::string("its parent turns")) zone->transform.SetLocalPosition({0, 0, -5});
    // The probe stands still at x = 5: only the trigger's change can bring them together.
    GameObject* ball = world.CreateObject("ball");
    ball->transform.SetPosition({5, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.05f;
    ball->AddComponent<Rigidbody>()->isKinematic = true;
    // Several steps, so that the trigger has already been placed and found still before the change
    // is made.
    for (int i = 0; i < 3; ++i) world.Tick(kFrame);
    EXPECT_TRUE(j.entries.empty());
    c.change(*zone, *parent, *elsewhere);
    world.Tick(kFrame);
    EXPECT_EQ(j.entries, (Entries{"zone:Trigger:ball"}));
  }
}

// Still colliders, each beside a still probe that only its own change brings it into (or out
// of) contact with. The steps before the change place nothing, since nothing moves.
class StillColliders {
 public:
  // The sites stand 10 units apart along x, far enough that even the grown colliders reach only
  // their own probe. Only the pair at x = 60 is in contact from the start. The solid at x = 70
  // also overlaps its probe, but that probe is solid and kinematic, so nothing is reported until
  // the solid becomes a trigger.
  StillColliders() {
    GameObject* parent = world.CreateObject("P0");
    parent->transform.SetPosition({0, 5, 0});
    GameObject* solid = world.CreateObject("S0", parent);
    solid->AddComponent<BoxCollider>();
    solid->AddComponent<ContactSpy>(&j, "S0");
    // A trigger on a body is the one probe a solid without a body is looked up for.
    GameObject* carried = Probe("M0", {0, 0, 0});
    carried->GetComponent<SphereCollider>()->isTrigger = true;

    MakeTrigger(world, j, "T1", {10, 0, 0}, {1, 1, 1});
    Probe("K1", {12, 0, 0});
    MakeTrigger(world, j, "T2", {20, 0, 0}, {1, 1, 1});
    Probe("K2", {22, 0, 0});
    GameObject* ball = world.CreateObject("T3");
    ball->transform.SetPosition({30, 0, 0});
    ball->AddComponent<SphereCollider>()->isTrigger = true;
    ball->AddComponent<ContactSpy>(&j, "T3");
    Probe("K3", {32, 0, 0});
    MakeTrigger(world, j, "T4", {40, 5, 0}, {1, 1, 1});
    Probe("K4", {40, 0, 0});
    MakeTrigger(world, j, "T5", {50, 5, 0}, {1, 1, 1});
    Probe("K5", {50, 0, 0});
    MakeTrigger(world, j, "T6", {60, 0, 0}, {1, 1, 1});
    Probe("K6", {60, 0, 0});
    MakeTrigger(world, j, "S7", {70, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->isTrigger = false;
    Probe("K7", {70, 0, 0});
  }
  GameObject& operator[](const char* name) { return *world.Find(name); }
  // Shows contacts that have ended, which leave no entry in the journal.
  size_t contacts() { return world.Service<PhysicsService>().contactCount(); }

  World world;
  Journal j;

 private:
  GameObject* Probe(const std::string& name, Vector3 at) {
    GameObject* obj = world.CreateObject(name);
    obj->transform.SetPosition(at);
    obj->AddComponent<SphereCollider>()->radius = 0.2f;
    obj->AddComponent<Rigidbody>()->isKinematic = true;
    obj->AddComponent<ContactSpy>(&j, name);
    return obj;
  }
};

// Whatever a still collider is placed from, changed between two steps, is taken in the next
// one: its contacts are those of a world made with the change in place, whose first step
// places everything.
TEST(Triggers, AStillColliderChangedInAnyWayMeetsWhatAFreshPlacingMeets) {
  struct Change {
    const char* what;
    std::function<void(StillColliders&)> apply;
    size_t newEntries;  // two a contact begun
  };
  const std::vector<Change> changes = {
      {"a solid moved by its parent",
       [](StillColliders& s) {
         s["P0"].transform.SetPosition({0, 0, 0});
       },
       2},
      {"a box grown",
       [](StillColliders& s) {
         // The half width grows from 0.5 to 2.5, so the box reaches x = 12.5 and covers the probe
         // at 12.
         s["T1"].GetComponent<BoxCollider>()->size = {5, 1, 1};
       },
       2},
      {"a centre moved along one axis", [](StillColliders& s) { s["T2"].GetComponent<BoxCollider>()->center.x = 2; },
       2},
      {"a ball grown", [](StillColliders& s) { s["T3"].GetComponent<SphereCollider>()->radius = 3; }, 2},
      {"a collider disabled, moved and enabled",
       [](StillColliders& s) {
         auto* box = s["T4"].GetComponent<BoxCollider>();
         box->SetEnabled(false);
         s["T4"].transform.SetPosition({40, 0, 0});
         box->SetEnabled(true);
       },
       2},
      {"an object hidden, moved and shown",
       [](StillColliders& s) {
         // Held by reference, so the object need not be looked up by name while it is hidden.
         GameObject& t5 = s["T5"];
         t5.SetActive(false);
         t5.transform.SetPosition({50, 0, 0});
         t5.SetActive(true);
       },
       2},
      // A kinematic probe is never looked up among the solids: the contact ends.
      {"a trigger turned into a solid",
       [](StillColliders& s) { s["T6"].GetComponent<BoxCollider>()->isTrigger = false; }, 0},
      {"a solid turned into a trigger",
       [](StillColliders& s) { s["S7"].GetComponent<BoxCollider>()->isTrigger = true; }, 2},
  };
  // Walks the original list and not the extended copy below, so the combined case does not contain
  // itself.
  auto all = [&](StillColliders& s) {
    for (const Change& c : changes) c.apply(s);
  };
  std::vector<Change> cases = changes;
  // Seven of the eight changes begin a contact with two notices each, and the trigger turned solid
  // adds none: 7 * 2 = 14.
  cases.push_back({"all of them in one step", all, 14});
  for (const Change& c : cases) {
    SCOPED_TRACE(c.what);
    StillColliders changed;
    for (int i = 0; i < 3; ++i) changed.world.Tick(kFrame);
    // Confirms that just the one overlapping pair is reported at the start, so entries written
    // after the clear belong to the change.
    ASSERT_EQ(changed.j.entries, (Entries{"T6:Trigger:K6", "K6:Trigger:T6"}));
    changed.j.entries.clear();
    c.apply(changed);
    changed.world.Tick(kFrame);

    // Gets the change before its first step, so nothing placed earlier can linger and its contacts
    // serve as the reference.
    StillColliders fresh;
    c.apply(fresh);
    fresh.world.Tick(kFrame);
    // The one contact the changed world had before its change, and heard of then.
    std::erase_if(fresh.j.entries, [](const std::string& e) { return e.find("6:") != std::string::npos; });

    EXPECT_EQ(changed.j.entries.size(), c.newEntries);
    EXPECT_EQ(changed.j.entries, fresh.j.entries);
    // The journal alone would miss a contact wrongly kept alive, as when the trigger becomes a
    // solid and no notice is due.
    EXPECT_EQ(changed.contacts(), fresh.contacts());
  }
}

TEST(Bodies, LandOnAGroundMovedUnderThemAfterTheyStartedFalling) {
  World world;
  Journal j;
  GameObject* site = world.CreateObject("site");
  GameObject* ground = world.CreateObject("ground", site);
  ground->transform.SetLocalPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {2, 1, 2};
  GameObject* bag = world.CreateObject("bag");
  bag->transform.SetPosition({10, 3, 0});
  bag->AddComponent<SphereCollider>()->radius = 0.5f;
  bag->AddComponent<Rigidbody>();
  bag->AddComponent<ContactSpy>(&j, "bag");
  // For a tenth of a second the bag falls beside the ground, which is 2 wide and still centred on
  // x = 0.
  for (int i = 0; i < 5; ++i) world.Tick(kFrame);
  site->transform.SetPosition({10, 0, 0});
  // The whole drop of 2.5 units takes about 0.71 s, or 36 steps, so more than a second is left for
  // the bag to settle.
  for (int i = 0; i < 100; ++i) world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"bag:Collision:ground"}));
  EXPECT_NEAR(bag->transform.position().y, 0.5f, 0.01f);
}

// ---------------------------------------------------------------- falling bodies

struct FallCase {
  const char* what;
  float groundThickness;
  float dropHeight;
};

void PrintTo(const FallCase& c, std::ostream* os) { *os << c.what; }

class FallingBody : public testing::TestWithParam<FallCase> {};

TEST_P(FallingBody, ReportsOneCollisionAndRests) {
  const FallCase& c = GetParam();
  World world;
  Journal j;
  GameObject* ground = world.CreateObject("ground");
  // Puts the top of the ground at y = 0 for any thickness, so the ball of radius 0.5 should rest
  // at y = 0.5 in each case.
  ground->transform.SetPosition({0, -c.groundThickness / 2, 0});
  ground->AddComponent<BoxCollider>()->size = {20, c.groundThickness, 20};
  auto* groundSpy = ground->AddComponent<ContactSpy>(&j, "ground");

  GameObject* bag = world.CreateObject("bag");
  bag->transform.SetPosition({0, c.dropHeight, 0});
  bag->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* body = bag->AddComponent<Rigidbody>();
  auto* bagSpy = bag->AddComponent<ContactSpy>(&j, "bag");

  // The ball touches down after falling dropHeight - 0.5. From 100 units that takes about 4.5 s,
  // and the 2 s added for settling make some 325 frames.
  float fallTime = std::sqrt(2 * (c.dropHeight - 0.5f) / 9.81f);
  int frames = static_cast<int>((fallTime + 2) / kFrame);
  for (int i = 0; i < frames; ++i) world.Tick(kFrame);

  // Exactly one notice for each side, although the ball goes on resting on the ground for the
  // remaining frames. The falling body hears first.
  EXPECT_EQ(j.entries, (Entries{"bag:Collision:ground", "ground:Collision:bag"})) << c.what;
  EXPECT_NEAR(bag->transform.position().y, 0.5f, 0.01f) << c.what << ": rests on top of the ground";
  // One step of gravity adds 9.81 / 50 = 0.2 to the speed, so the tolerance accepts a resting body
  // read just after gravity has acted.
  EXPECT_NEAR(body->velocity.y, 0, 0.25f) << c.what;
  ASSERT_EQ(bagSpy->collisions.size(), 1u);
  EXPECT_EQ(bagSpy->collisions[0].collider, ground->GetComponent<BoxCollider>());
  // Upward, and at least half the impact speed. For the low drop that speed is about 7, so the
  // bound is 3.5; reading the velocity after the ball has been stopped would give far too little.
  EXPECT_GT(bagSpy->collisions[0].relativeVelocity.y, 0.5f * std::sqrt(2 * 9.81f * (c.dropHeight - 0.5f)))
      << "seen from the bag, the ground comes up at it";
  EXPECT_EQ(groundSpy->collisions[0].collider, bag->GetComponent<SphereCollider>());
}

// After the high drop the ball moves at about 44 units a second, or 0.88 a step, so its centre can
// pass a floor 0.05 thick within a single step. That case checks that it is still caught and left
// on top.
INSTANTIATE_TEST_SUITE_P(Physics, FallingBody,
                         testing::Values(FallCase{"a low drop on a thick floor", 1.0f, 3.0f},
                                         FallCase{"a high drop on a thin floor", 0.05f, 100.0f}));

TEST(Bodies, FallWithGravityAndOnlyWhenDynamic) {
  World world;
  GameObject* dropped = world.CreateObject("dropped");
  dropped->transform.SetPosition({0, 50, 0});
  dropped->AddComponent<Rigidbody>();
  GameObject* held = world.CreateObject("held");
  held->transform.SetPosition({0, 50, 0});
  held->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* floating = world.CreateObject("floating");
  floating->transform.SetPosition({0, 50, 0});
  floating->AddComponent<Rigidbody>()->useGravity = false;
  for (int i = 0; i < 50; ++i) world.Tick(kFrame);  // one second
  // Falling in 50 separate steps differs from the smooth 4.905 units by about 9.81 / 100 = 0.1,
  // which the tolerance has to cover.
  EXPECT_NEAR(dropped->transform.position().y, 50 - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(dropped->GetComponent<Rigidbody>()->velocity.y, -9.81f, 1e-3f);
  EXPECT_EQ(held->transform.position().y, 50);
  EXPECT_EQ(floating->transform.position().y, 50);
}

TEST(Bodies, FallThroughTriggersAndHearOfThem) {
  World world;
  Journal j;
  MakeTrigger(world, j, "zone", {0, 0, 0}, {4, 1, 4});
  GameObject* bag = world.CreateObject("bag");
  bag->transform.SetPosition({0, 3, 0});
  bag->AddComponent<SphereCollider>();
  bag->AddComponent<Rigidbody>();
  for (int i = 0; i < 100; ++i) world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"zone:Trigger:bag"}));
  // Two seconds of free fall cover about 19.6 units and end near -16.6; a trigger that stopped or
  // held the bag would leave it far higher.
  EXPECT_LT(bag->transform.position().y, -10);
}

// ---------------------------------------------------------------- rays and taps

TEST(Raycast, HitsTheNearestSurfaceAndNotFromInside) {
  // No step is run before the rays are cast, so they have to find colliders where the transforms
  // put them now.
  World world;
  GameObject* box = world.CreateObject("box");
  box->transform.SetPosition({0, 0, 10});
  box->AddComponent<BoxCollider>()->size = {2, 2, 2};
  GameObject* ball = world.CreateObject("ball");
  ball->transform.SetPosition({0, 0, 20});
  ball->AddComponent<SphereCollider>()->radius = 1;

  RaycastHit hit;
  // The direction has length 2, yet the distance must come out as 9 units, to the near face of the
  // box, and not as a multiple of that length.
  ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {0, 0, 2}}, hit));
  EXPECT_EQ(hit.collider, box->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  EXPECT_TRUE(Approximately(hit.point, {0, 0, 9}));

  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit, 8.5f)) << "too short";
  // The ray starts at the box's centre, so the box is passed over and the ball's near surface at z
  // = 19 is hit, 9 units on.
  ASSERT_TRUE(Physics::Raycast({{0, 0, 10}, {0, 0, 1}}, hit)) << "starting inside the box";
  EXPECT_EQ(hit.collider, ball->GetComponent<SphereCollider>());
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 1, 0}}, hit));
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 0}}, hit)) << "no direction";
}

struct TapScene {
  World world;
  Journal j;
  GameObject* camera;
  GameObject* nearBox;
  GameObject* farBox;

  TapScene() : world(WorldConfig{.screenWidth = 540, .screenHeight = 960}) {
    camera = world.CreateObject("camera");
    camera->tag = "MainCamera";
    camera->transform.SetPosition({0, 10, -10});
    // Looks down at 45 degrees through the origin. The line through the screen centre passes the
    // middle of the near box, at (0, 1, -1), then meets the top of the far box at (0, 0.5, -0.5),
    // which lies inside the near one.
    camera->transform.LookAt({0, 0, 0});
    camera->AddComponent<Camera>();
    // Two boxes overlapping on the screen and in space, both under the screen centre.
    nearBox = world.CreateObject("near");
    nearBox->transform.SetPosition({0, 1, -1});
    auto* trigger = nearBox->AddComponent<BoxCollider>();
    trigger->size = {2, 2, 2};
    trigger->isTrigger = true;
    nearBox->AddComponent<ContactSpy>(&j, "near");
    farBox = world.CreateObject("far");
    farBox->AddComponent<BoxCollider>()->size = {6, 1, 6};
    farBox->AddComponent<ContactSpy>(&j, "far");
  }
  void Tap(float x, float y, PointerEvent::Kind kind = PointerEvent::Kind::Down) {
    world.PushPointer({kind, {x, y}});
    // The pointer event only waits in the queue until this tick delivers it, so the journal can be
    // read as soon as Tap returns.
    world.Tick(kFrame);
  }
};

TEST(Taps, ReachTheNearestColliderTriggersIncluded) {
  TapScene s;
  s.Tap(270, 480);
  EXPECT_EQ(s.j.entries, (Entries{"near:MouseDown"}));

  s.j.entries.clear();
  s.nearBox->SetActive(false);
  s.Tap(270, 480);
  EXPECT_EQ(s.j.entries, (Entries{"far:MouseDown"})) << "with the near box gone the tap reaches what lies behind";

  s.j.entries.clear();
  // The far box still lies under this point and heard the press before, so silence here is due to
  // the kind of event alone.
  s.Tap(270, 480, PointerEvent::Kind::Up);
  s.Tap(5, 955);
  EXPECT_TRUE(s.j.entries.empty()) << "a release, and a tap on the sky, reach nobody";
}

TEST(Taps, NeedAMainCamera) {
  TapScene s;
  // The Camera component stays in place; losing the tag is enough to leave taps without a camera
  // to cast from.
  s.camera->tag = "Untagged";
  s.Tap(270, 480);
  EXPECT_TRUE(s.j.entries.empty());
}

// The interface takes a tap before the world does.
class TakesEveryTap : public EngineService {
 public:
  explicit TakesEveryTap(World&) {}
  // Returning true marks the event as taken, which keeps it from the services that come after this
  // one.
  bool HandlePointer(const PointerEvent&) override { return true; }
  // Has to place this service ahead of the physics, or the tap would reach the boxes first.
  int inputOrder() const override { return 0; }
};

TEST(Taps, ComeAfterTheInterface) {
  TapScene s;
  // Called only to bring the service into the world; the result is not needed.
  s.world.Service<TakesEveryTap>();
  s.Tap(270, 480);
  EXPECT_TRUE(s.j.entries.empty());
}

}  // namespace
