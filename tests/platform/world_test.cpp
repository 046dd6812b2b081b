#include "platform/World.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "platform/Prefs.h"
#include "tests/support/Sanitizer.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Records every hook as "name.Hook", in the order the engine runs them.
struct Journal {
  std::vector<std::string> entries;
  void Add(const std::string& s) { entries.push_back(s); }
};

class Spy : public Component {
 public:
  Spy(Journal* j, std::string n) : journal(j), name(std::move(n)) {}
  Journal* journal;
  std::string name;
  bool logUpdates = true;
  void Awake() override { journal->Add(name + ".Awake"); }
  void OnEnable() override { journal->Add(name + ".OnEnable"); }
  void Start() override { journal->Add(name + ".Start"); }
  void Update() override {
    if (logUpdates) journal->Add(name + ".Update");
  }
  void OnDisable() override { journal->Add(name + ".OnDisable"); }
  void OnDestroy() override { journal->Add(name + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { journal->Add(name + (p ? ".Pause(true)" : ".Pause(false)")); }
  void OnApplicationQuit() override { journal->Add(name + ".Quit"); }
};

using Entries = std::vector<std::string>;

TEST(LifeCycle, OrderFromCreationToDestruction) {
  World world;
  Journal j;
  GameObject* parent = world.CreateObject("parent");
  GameObject* child = world.CreateObject("child", parent);
  parent->AddComponent<Spy>(&j, "p1");
  parent->AddComponent<Spy>(&j, "p2");
  child->AddComponent<Spy>(&j, "c");
  EXPECT_EQ(j.entries, (Entries{"p1.Awake", "p1.OnEnable", "p2.Awake", "p2.OnEnable", "c.Awake", "c.OnEnable"}));

  j.entries.clear();
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"p1.Start", "p2.Start", "c.Start", "p1.Update", "p2.Update", "c.Update"}));

  j.entries.clear();
  parent->SetActive(false);
  EXPECT_EQ(j.entries, (Entries{"c.OnDisable", "p1.OnDisable", "p2.OnDisable"}));

  j.entries.clear();
  world.Tick(kFrame);
  EXPECT_TRUE(j.entries.empty()) << "an inactive object gets no Update";

  parent->SetActive(true);
  EXPECT_EQ(j.entries, (Entries{"p1.OnEnable", "p2.OnEnable", "c.OnEnable"})) << "Awake and Start run once only";

  j.entries.clear();
  world.Destroy(parent);
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"p1.Update", "p2.Update", "c.Update", "c.OnDisable", "p1.OnDisable", "p2.OnDisable",
                                "c.OnDestroy", "p1.OnDestroy", "p2.OnDestroy"}))
      << "removal waits for the end of the frame";
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST(LifeCycle, InactiveObjectWaitsForItsFirstActivation) {
  World world;
  Journal j;
  GameObject* obj = world.CreateObject("obj");
  obj->SetActive(false);
  obj->AddComponent<Spy>(&j, "s");
  world.Tick(kFrame);
  EXPECT_TRUE(j.entries.empty());
  obj->SetActive(true);
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"s.Awake", "s.OnEnable", "s.Start", "s.Update"}));
}

TEST(LifeCycle, ComponentEnabledByAnotherStartStartsInTheSameFrame) {
  World world;
  Journal j;
  struct Shower : Component {
    GameObject* target = nullptr;
    void Start() override { target->SetActive(true); }
  };
  GameObject* hidden = world.CreateObject("hidden");
  hidden->SetActive(false);
  hidden->AddComponent<Spy>(&j, "h");
  world.CreateObject("shower")->AddComponent<Shower>()->target = hidden;
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"h.Awake", "h.OnEnable", "h.Start", "h.Update"}));
}

TEST(LifeCycle, NoticesThenQuitRemovesEverything) {
  World world;
  Journal j;
  world.CreateObject("a")->AddComponent<Spy>(&j, "a")->logUpdates = false;
  GameObject* hidden = world.CreateObject("b");
  hidden->AddComponent<Spy>(&j, "b")->logUpdates = false;
  hidden->SetActive(false);
  world.Tick(kFrame);
  j.entries.clear();
  world.Pause(true);
  world.Pause(false);
  world.Quit();
  EXPECT_EQ(j.entries,
            (Entries{"a.Pause(true)", "a.Pause(false)", "a.Quit", "a.OnDisable", "a.OnDestroy", "b.OnDestroy"}))
      << "hidden objects get no notices";
  EXPECT_EQ(world.objectCount(), 0u);
}

// Journals each durable commit beside the hooks, to show what the save held when.
class SyncSpy final : public PrefStore {
 public:
  explicit SyncSpy(Journal* j) : journal(j) {}
  Journal* journal;
  MemoryPrefStore values;
  bool HasKey(std::string_view key) const override { return values.HasKey(key); }
  const PrefValue* Find(std::string_view key) const override { return values.Find(key); }
  void Set(std::string_view key, PrefValue value) override { values.Set(key, std::move(value)); }
  void DeleteKey(std::string_view key) override { values.DeleteKey(key); }
  void DeleteAll() override { values.DeleteAll(); }
  void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const override {
    values.ForEach(fn);
  }
  void Sync() override { journal->Add("Sync"); }
};

TEST(LifeCycle, QuitMakesTheQuitNoticeDurableBeforeTheTeardown) {
  Journal j;
  SyncSpy prefs(&j);
  PrefStore* previous = CurrentPrefs();
  SetCurrentPrefs(&prefs);
  {
    World world;
    GameObject* track = world.CreateObject("track");
    track->AddComponent<Spy>(&j, "track")->logUpdates = false;
    world.CreateObject("horse", track)->AddComponent<Spy>(&j, "horse")->logUpdates = false;
    world.Tick(kFrame);
    j.entries.clear();
    world.Quit();
  }
  SetCurrentPrefs(previous);
  EXPECT_EQ(j.entries, (Entries{"track.Quit", "horse.Quit", "Sync", "horse.OnDisable", "track.OnDisable",
                                "horse.OnDestroy", "track.OnDestroy", "Sync"}))
      << "a teardown cut short must not take the quit notice's writes with it";
}

TEST(LifeCycle, QuitRemovesABigFamilyChildrenFirstInOrder) {
  World world;
  Journal j;
  GameObject* track = world.CreateObject("track");
  track->AddComponent<Spy>(&j, "track")->logUpdates = false;
  GameObject* other = world.CreateObject("other");
  Entries expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "h" + std::to_string(i);
    world.CreateObject(name, i % 2 ? track : other)->AddComponent<Spy>(&j, name)->logUpdates = false;
  }
  for (int i = 1; i < 1000; i += 2) expected.push_back("h" + std::to_string(i) + ".OnDestroy");
  expected.push_back("track.OnDestroy");
  for (int i = 0; i < 1000; i += 2) expected.push_back("h" + std::to_string(i) + ".OnDestroy");
  world.Tick(kFrame);
  j.entries.clear();
  world.Quit();
  std::erase_if(j.entries, [](const std::string& e) { return !e.ends_with(".OnDestroy"); });
  EXPECT_EQ(j.entries, expected);
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST(Destroy, ARemovedChildLeavesItsSiblingsInPlace) {
  World world;
  GameObject* track = world.CreateObject("track");
  GameObject* a = world.CreateObject("a", track);
  GameObject* b = world.CreateObject("b", track);
  GameObject* c = world.CreateObject("c", track);
  world.Destroy(b);
  world.Tick(kFrame);
  EXPECT_EQ(track->children(), (std::vector<GameObject*>{a, c}));
}

// Removals leave holes that are closed only once they are many: every frame in between, the
// survivors update once each in creation order and a removed one never again (under the
// sanitizers a walk that reached a removed component would be caught).
TEST(Destroy, ManyRemovalsOverManyFramesLeaveTheSurvivorsUpdatingInOrder) {
  World world;
  Journal journal;
  std::vector<GameObject*> objs;
  for (int i = 0; i < 300; ++i) {
    GameObject* o = world.CreateObject("o" + std::to_string(i));
    o->AddComponent<Spy>(&journal, std::to_string(i));
    objs.push_back(o);
  }
  world.Tick(kFrame);
  std::vector<int> alive(300);
  for (int i = 0; i < 300; ++i) alive[static_cast<size_t>(i)] = i;
  for (int frame = 0; frame < 40; ++frame) {
    // Two go each frame, and a newcomer arrives now and then.
    for (int k = 0; k < 2 && !alive.empty(); ++k) {
      const size_t pick = static_cast<size_t>((frame * 7 + k * 13) % static_cast<int>(alive.size()));
      world.Destroy(objs[static_cast<size_t>(alive[pick])]);
      alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    if (frame % 10 == 0) {
      const int id = static_cast<int>(objs.size());
      GameObject* o = world.CreateObject("o" + std::to_string(id));
      o->AddComponent<Spy>(&journal, std::to_string(id));
      objs.push_back(o);
      alive.push_back(id);
    }
    world.Tick(kFrame);
    journal.entries.clear();
    world.Tick(kFrame);
    Entries expected;
    for (int id : alive) expected.push_back(std::to_string(id) + ".Update");
    ASSERT_EQ(journal.entries, expected) << "frame " << frame;
  }
}

// A sibling place is the index among the children after the move, clamped to the list.
TEST(SiblingIndex, MovesAChildToThePlaceAskedForOrTheNearestEnd) {
  struct Case {
    int child, index;
    const char* order;
  };
  const Case cases[] = {
      {4, 1, "aebcd"},  {0, 3, "bcdae"}, {2, 2, "abcde"}, {1, -5, "bacde"},
      {1, 99, "acdeb"}, {4, 0, "eabcd"}, {3, 4, "abced"}, {0, 4, "bcdea"},
  };
  for (const Case& c : cases) {
    World world;
    GameObject* parent = world.CreateObject("p");
    std::vector<GameObject*> kids;
    for (char n : std::string("abcde")) kids.push_back(world.CreateObject(std::string(1, n), parent));
    kids[static_cast<size_t>(c.child)]->SetSiblingIndex(c.index);
    std::string order;
    for (GameObject* k : parent->children()) order += k->name;
    EXPECT_EQ(order, c.order) << "child " << c.child << " to " << c.index;
    EXPECT_EQ(kids[static_cast<size_t>(c.child)]->GetSiblingIndex(),
              static_cast<int>(order.find(kids[static_cast<size_t>(c.child)]->name)));
  }
}

struct Counter : Component {
  int value = 0;
  GameObject* childRef = nullptr;
  void OnCloned(const CloneMap& map) override { map.Remap(childRef); }
};

// A structural change stamps the object and its ancestors, never a sibling subtree, so a
// cache of one subtree can tell a change inside it from one elsewhere.
TEST(TreeVersion, AChangeMarksItsAncestorsAndLeavesOtherSubtreesAlone) {
  World world;
  GameObject* ui = world.CreateObject("Canvas");
  GameObject* panel = world.CreateObject("panel", ui);
  GameObject* track = world.CreateObject("track");
  GameObject* horse = world.CreateObject("horse", track);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool uiMoves, trackMoves;
  };
  const Case cases[] = {
      {"an object made under the track", [&] { world.CreateObject("coin", track); }, false, true},
      {"a component added to the horse", [&] { horse->AddComponent<Component>(); }, false, true},
      {"a child made under the panel", [&] { world.CreateObject("label", panel); }, true, false},
      {"a sibling place changed", [&] { panel->SetSiblingIndex(0); }, true, false},
      {"an object moved from the track to the canvas", [&] { horse->SetParent(ui); }, true, true},
      {"a copy made under the track", [&] { world.Instantiate(*panel, track); }, false, true},
      {"an object removed from the canvas",
       [&] {
         world.Destroy(panel);
         world.Tick(kFrame);
       },
       true, false},
  };
  for (const Case& c : cases) {
    const uint64_t uiBefore = ui->treeVersion(), trackBefore = track->treeVersion();
    c.change();
    EXPECT_EQ(ui->treeVersion() != uiBefore, c.uiMoves) << c.what;
    EXPECT_EQ(track->treeVersion() != trackBefore, c.trackMoves) << c.what;
  }
}

TEST(Instantiate, CopiesTheTreeAndPointsInnerReferencesAtTheCopy) {
  World world;
  GameObject* tmpl = world.CreateObject("horse");
  tmpl->tag = "Hores";
  GameObject* leg = world.CreateObject("leg", tmpl);
  leg->transform.SetLocalPosition({0, -1, 0});
  auto* counter = tmpl->AddComponent<Counter>();
  counter->value = 7;
  counter->childRef = leg;

  GameObject* copy = world.Instantiate(*tmpl, {10, 0, 0}, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(copy->name, "horse");
  EXPECT_EQ(copy->tag, "Hores");
  ASSERT_EQ(copy->children().size(), 1u);
  auto* cc = copy->GetComponent<Counter>();
  ASSERT_NE(cc, nullptr);
  EXPECT_NE(cc, counter);
  EXPECT_EQ(cc->value, 7);
  EXPECT_EQ(cc->childRef, copy->GetChild(0));
  EXPECT_TRUE(Approximately(copy->GetChild(0)->transform.position(), {10, -1, 0}));
}

TEST(Instantiate, HiddenTemplateGivesHiddenCopyThatHasNotStarted) {
  World world;
  Journal j;
  GameObject* tmpl = world.CreateObject("tmpl");
  tmpl->AddComponent<Spy>(&j, "t");
  tmpl->SetActive(false);
  world.Tick(kFrame);
  j.entries.clear();

  GameObject* copy = world.Instantiate(*tmpl);
  EXPECT_FALSE(copy->activeSelf());
  world.Tick(kFrame);
  EXPECT_TRUE(j.entries.empty()) << "the copy must be configurable before it wakes";

  copy->SetActive(true);
  world.Tick(kFrame);
  EXPECT_EQ(j.entries, (Entries{"t.Awake", "t.OnEnable", "t.Start", "t.Update"}));
  EXPECT_FALSE(tmpl->activeSelf()) << "the template stays hidden";
}

// Keeps a long name (a heap block of its own, which a skipped destructor would leak) and says
// when it goes.
struct Gone : Component {
  Gone(Entries* log, std::string n) : log(log), name(std::move(n)) {}
  ~Gone() override { log->push_back(name); }
  Entries* log;
  std::string name;
  int value = 0;
};

// A copy's components live in its heap block: each still goes on its own (its hooks, its
// destructor) while the rest of the object keeps working, and the block goes with the object.
TEST(Instantiate, EachComponentOfACopyGoesAloneOrWithItsObject) {
  const struct {
    const char* what;
    bool copied;
  } cases[] = {{"a copy", true}, {"an object made with AddComponent", false}};
  for (const auto& c : cases) {
    Entries gone;  // outlives the world, which takes the template with it
    World world;
    GameObject* made = world.CreateObject("horse");
    made->AddComponent<Gone>(&gone, "the first component of them")->value = 1;
    made->AddComponent<Gone>(&gone, "the second component of them")->value = 2;
    made->AddComponent<Counter>()->value = 3;
    GameObject* obj = made;
    if (c.copied) {
      made->SetActive(false);
      obj = world.Instantiate(*made);
      obj->SetActive(true);
      const auto at = reinterpret_cast<const char*>(obj->components()[0].get()) - reinterpret_cast<const char*>(obj);
      EXPECT_GE(at, static_cast<std::ptrdiff_t>(sizeof(GameObject)));
      EXPECT_LT(at, static_cast<std::ptrdiff_t>(sizeof(GameObject) + obj->CopyRoom()))
          << "the components follow the object in its block";
    }
    world.Tick(kFrame);
    auto* first = obj->GetComponent<Gone>();
    world.Destroy(first);
    world.Tick(kFrame);
    EXPECT_EQ(gone, (Entries{"the first component of them"})) << c.what;
    auto* second = obj->GetComponent<Gone>();
    ASSERT_NE(second, nullptr) << c.what;
    EXPECT_EQ(second->value, 2) << c.what;
    EXPECT_EQ(obj->GetComponent<Counter>()->value, 3) << c.what;
    world.Destroy(obj);
    world.Tick(kFrame);
    EXPECT_EQ(gone, (Entries{"the first component of them", "the second component of them"})) << c.what;
  }
}

// The memory of a component gone from a copy's block stays the object's until the object goes:
// the sanitizer build still catches a use of it.
TEST(Instantiate, AComponentGoneFromACopyIsCaughtWhenUsed) {
#ifdef PADDOCK_TEST_ASAN
  Entries gone;
  World world;
  GameObject* tmpl = world.CreateObject("horse");
  tmpl->AddComponent<Gone>(&gone, "the component");
  tmpl->AddComponent<Counter>();
  tmpl->SetActive(false);
  GameObject* copy = world.Instantiate(*tmpl);
  copy->SetActive(true);
  auto* dead = copy->GetComponent<Gone>();
  world.Destroy(dead);
  world.Tick(kFrame);
  ASSERT_EQ(gone, (Entries{"the component"}));
  EXPECT_NE(__asan_region_is_poisoned(static_cast<void*>(dead), sizeof(Gone)), nullptr);
  EXPECT_EQ(__asan_region_is_poisoned(static_cast<void*>(copy->GetComponent<Counter>()), sizeof(Counter)), nullptr)
      << "its neighbour in the block lives on";
  // Whichever of the two sanitizers sees it first (the behaviour one checks the object's type).
  EXPECT_DEATH(
      {
        volatile int v = dead->value;
        (void)v;
      },
      "use-after-poison|does not point to an object");
#else
  GTEST_SKIP() << "only the sanitizer build can see it";
#endif
}

TEST(Destroy, ObjectStaysFindableUntilTheEndOfTheFrame) {
  World world;
  struct SelfDestroyer : Component {
    bool* sawItself = nullptr;
    void Update() override {
      world().Destroy(gameObject());
      *sawItself = world().Find("victim") != nullptr;
    }
  };
  GameObject* victim = world.CreateObject("victim");
  bool sawItself = false;
  victim->AddComponent<SelfDestroyer>()->sawItself = &sawItself;
  world.Tick(kFrame);
  EXPECT_TRUE(sawItself);
  EXPECT_EQ(world.Find("victim"), nullptr);
}

TEST(Scenes, LoadReplacesAllButKeptObjectsAtTheEndOfTheFrame) {
  World world;
  int built = 0;
  world.RegisterScene(0, [](World& w) { w.CreateObject("first"); });
  world.RegisterScene(1, [&](World& w) {
    ++built;
    w.CreateObject("second");
  });
  world.LoadSceneNow(0);
  GameObject* kept = world.CreateObject("kept");
  world.DontDestroyOnLoad(kept);
  world.LoadScene(1);
  EXPECT_NE(world.Find("first"), nullptr);
  world.Tick(kFrame);
  EXPECT_EQ(world.Find("first"), nullptr);
  EXPECT_NE(world.Find("second"), nullptr);
  EXPECT_EQ(world.Find("kept"), kept);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(world.activeScene(), 1);
}

TEST(FrameLoop, FixedStepsFollowTheAccumulatedTime) {
  struct Case {
    float frameTime;
    int frames;
    uint64_t steps;
  };
  const Case cases[] = {
      {1.0f / 60.0f, 60, 50},                  // one second at 60 fps
      {0.02f, 10, 10},        {0.05f, 4, 10},  // two or three steps per frame
      {1.0f, 1, 8},                            // catch-up is capped
      {0.001f, 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frameTime << " x" << c.frames);
    World world;
    struct Fixed : Component {
      uint64_t n = 0;
      void FixedUpdate() override { ++n; }
    };
    auto* f = world.CreateObject("f")->AddComponent<Fixed>();
    world.Tick(0);  // starts the component
    for (int i = 0; i < c.frames; ++i) world.Tick(c.frameTime);
    EXPECT_EQ(f->n, c.steps);
  }
}

TEST(FrameLoop, OneSeedGivesOneRun) {
  auto run = [](uint64_t seed) {
    World world({.seed = seed});
    struct Drawer : Component {
      std::vector<int> draws;
      void Update() override { draws.push_back(Random::Range(0, 1000)); }
    };
    auto* d = world.CreateObject("d")->AddComponent<Drawer>();
    for (int i = 0; i < 100; ++i) world.Tick(kFrame);
    return d->draws;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
}

// Worlds made, run and ended in any order: the current world is always a live one. Each
// script is read left to right: +A makes world A, ~A runs a frame of it, -A ends it, =A checks
// that A is current (=_ that none is).
TEST(CurrentWorld, StaysALiveWorldWhateverOrderWorldsEndIn) {
  const char* scripts[] = {
      "+A +B =B -B =A -A =_",        // last made, first ended
      "+A +B =B -A =B -B =_",        // first made, first ended
      "+A +B ~A =A -A =B -B =_",     // the one that ran last ends while another lives
      "+A +B +C -B =C -C =A -A =_",  // the middle one first
      "+A +B +C ~B -B =C ~A -C =A +D =D -A =D -D =_",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    std::map<char, std::unique_ptr<World>> worlds;
    std::istringstream steps(script);
    for (std::string step; steps >> step;) {
      const char name = step[1];
      switch (step[0]) {
        case '+':
          worlds[name] = std::make_unique<World>();
          break;
        case '~':
          worlds.at(name)->Tick(kFrame);
          break;
        case '-':
          worlds.erase(name);
          break;
        case '=':
          ASSERT_EQ(World::CurrentOrNull(), name == '_' ? nullptr : worlds.at(name).get()) << "at " << step;
          break;
      }
    }
  }
}

// Services are found by a number per type that every world shares: each world still has
// its own, none before it is asked for, and the one it made whatever the other worlds made
// first or made since.
TEST(Services, EachWorldFindsItsOwnWhicheverWorldMadeATypeFirst) {
  struct First : EngineService {
    explicit First(World&) {}
  };
  struct Second : EngineService {
    explicit Second(World&) {}
  };
  World a, b;
  EXPECT_EQ(a.FindService<First>(), nullptr);
  Second& bSecond = b.Service<Second>();  // the type's number taken in b
  First& aFirst = a.Service<First>();
  EXPECT_EQ(a.FindService<Second>(), nullptr);
  EXPECT_EQ(b.FindService<First>(), nullptr);
  Second& aSecond = a.Service<Second>();
  EXPECT_NE(&aSecond, &bSecond);
  EXPECT_EQ(&a.Service<First>(), &aFirst);
  EXPECT_EQ(a.FindService<Second>(), &aSecond);
  EXPECT_EQ(b.FindService<Second>(), &bSecond);
  World c;  // made after both types have their numbers
  EXPECT_EQ(c.FindService<First>(), nullptr);
  EXPECT_EQ(c.FindService<Second>(), nullptr);
  EXPECT_NE(&c.Service<First>(), &aFirst);
}

// Each pass of a frame reaches the services that take part in it, in the order they were made:
// one that overrides a pass through a base of its own takes part, and one made during a pass is
// reached in that same pass.
std::vector<std::string> gPasses;
struct AllPasses : EngineService {
  explicit AllPasses(World& w) : world(w) {}
  World& world;
  void FixedStep(float) override {
    gPasses.push_back("all:fixed");
    world.Service<MadeInAPass>();
  }
  void AfterUpdate(float) override { gPasses.push_back("all:update"); }
  void AfterScheduledCalls(double) override { gPasses.push_back("all:calls"); }
  void LateStep(float) override { gPasses.push_back("all:late"); }
  struct MadeInAPass : EngineService {
    explicit MadeInAPass(World&) {}
    void FixedStep(float) override { gPasses.push_back("made:fixed"); }
  };
};
struct LateOnly : EngineService {
  explicit LateOnly(World&) {}
  void LateStep(float) override { gPasses.push_back("late:late"); }
};
struct LateThroughItsBase : LateOnly {
  using LateOnly::LateOnly;
};

TEST(Services, EachPassReachesTheServicesTakingPartInItInTheOrderTheyWereMade) {
  World world;
  world.Service<LateThroughItsBase>();
  world.Service<AllPasses>();
  world.Service<LateOnly>();
  gPasses.clear();
  world.Tick(world.fixedDeltaTime());
  EXPECT_EQ(gPasses, (std::vector<std::string>{"all:fixed", "made:fixed", "all:update", "all:calls", "late:late",
                                               "all:late", "late:late"}));
}

// Five objects A to E, each with an Update that writes its letter to the frame's log and may
// run a piece of game code once.
struct UpdateLog : ::testing::Test {
  struct Logged : Component {
    Logged(std::string* log, char name) : log(log), name(name) {}
    std::string* log;
    char name;
    std::function<void()> once;
    void Update() override {
      *log += name;
      if (once) std::exchange(once, nullptr)();
    }
  };
  UpdateLog() {
    for (char name : std::string("ABCDE"))
      c[name] = world.CreateObject(std::string(1, name))->AddComponent<Logged>(&log, name);
  }
  // The letters of one frame's Updates, in the order they ran.
  std::string frame() {
    log.clear();
    world.Tick(1.0f / 60);
    return log;
  }
  World world;
  std::string log;
  std::map<char, Logged*> c;
};

// A frame's Updates reach the components live as the walk comes to them: a later one enabled
// by an earlier Update runs in that frame, one disabled runs no more, and an earlier one
// disabled has had its turn. What the frames before found live says nothing about the next.
TEST_F(UpdateLog, TheUpdateWalkReachesWhatIsLiveWhenItGetsThere) {
  EXPECT_EQ(frame(), "ABCDE");
  c['D']->SetEnabled(false);
  EXPECT_EQ(frame(), "ABCE");
  EXPECT_EQ(frame(), "ABCE");
  c['B']->once = [&] {
    c['D']->SetEnabled(true);
    c['E']->SetEnabled(false);
  };
  EXPECT_EQ(frame(), "ABCD");
  EXPECT_EQ(frame(), "ABCD");
  c['C']->once = [&] {
    c['A']->SetEnabled(false);
    c['E']->SetEnabled(true);
  };
  EXPECT_EQ(frame(), "ABCDE");
  EXPECT_EQ(frame(), "BCDE");
  c['B']->gameObject()->SetActive(false);
  EXPECT_EQ(frame(), "CDE");
  c['E']->once = [&] { c['B']->gameObject()->SetActive(true); };
  EXPECT_EQ(frame(), "CDE");
  EXPECT_EQ(frame(), "BCDE");
  world.Destroy(c['C']->gameObject());
  EXPECT_EQ(frame(), "BCDE") << "removed at the end of the frame";
  EXPECT_EQ(frame(), "BDE");
  EXPECT_EQ(frame(), "BDE");
}

// A component whose Update a service takes over leaves the walk at the end of the frame, and
// comes back to its own place in it at the end of the frame it is given back in, whether it
// went alone or with many others.
TEST_F(UpdateLog, AComponentHandedToAServiceAndBackKeepsItsPlaceInTheWalk) {
  auto hand = [&](char name, bool toService) { world.SetUpdatedByService(c[name], toService); };
  EXPECT_EQ(frame(), "ABCDE");
  hand('C', true);
  EXPECT_EQ(frame(), "ABDE");
  c['B']->once = [&] { hand('C', false); };
  EXPECT_EQ(frame(), "ABDE");
  EXPECT_EQ(frame(), "ABCDE");
  c['D']->once = [&] {
    hand('C', true);
    hand('E', true);
    hand('C', false);
  };
  EXPECT_EQ(frame(), "ABCD");
  EXPECT_EQ(frame(), "ABCD");
  c['A']->once = [&] { hand('D', true); };
  EXPECT_EQ(frame(), "ABC");
  // Many at once, then one back at a time.
  std::string others;
  std::vector<Logged*> more;
  for (int i = 0; i < 80; ++i) more.push_back(world.CreateObject("more")->AddComponent<Logged>(&others, 'x'));
  frame();
  for (auto& [name, comp] : c) hand(name, true);
  for (Logged* m : more) world.SetUpdatedByService(m, true);
  EXPECT_EQ(frame(), "");
  others.clear();
  EXPECT_EQ(frame(), "");
  EXPECT_EQ(others, "");
  hand('E', false);
  EXPECT_EQ(frame(), "");
  hand('B', false);
  hand('D', false);
  EXPECT_EQ(frame(), "E");
  hand('A', false);
  hand('C', false);
  EXPECT_EQ(frame(), "BDE");
  EXPECT_EQ(frame(), "ABCDE");
}

TEST(RandomRanges, IntegerExcludesUpperFloatIncludesBoth) {
  Rng rng(7);
  bool sawTwo = false, sawThree = false;
  for (int i = 0; i < 10000; ++i) {
    int v = rng.Range(2, 4);
    ASSERT_TRUE(v == 2 || v == 3) << v;
    sawTwo |= v == 2;
    sawThree |= v == 3;
    float f = rng.Range(-2.0f, 2.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 2.0f);
  }
  EXPECT_TRUE(sawTwo && sawThree);
  EXPECT_EQ(rng.Range(5, 5), 5);
}

}  // namespace
