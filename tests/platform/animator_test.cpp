/*
 * Exercises the animator's damped parameters, clip events, state changes and poses. The tests
 * build clips, add them as states and move time on either with World::Tick, which runs whole
 * frames, or with Step, which advances a single animator and leaves the frame count alone. Clip
 * events call methods by name on a sink attached to the same object, and the sink writes to a log
 * that the test compares with what it expects. A method therefore has to be bound under its name
 * before an event or a scheduled call can reach it.
 */
#include "platform/Animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Log.h"

using namespace platform;

namespace {

// Frame counts below convert through this: 30 frames are 0.5 s and 6 frames are 0.1 s.
constexpr float kFrame = 1.0f / 60.0f;

// Records animation events and scheduled calls in the order they arrive.
class EventSink : public Component {
 public:
  // Clips and Invoke refer to these methods by text, so the bound strings must match the names
  // used in the tests exactly.
  explicit EventSink(std::vector<std::string>* log) : log_(log) {
    BindCall("Ping", &EventSink::Ping);
    BindCall("Scheduled", &EventSink::Scheduled);
    BindCall("Desable_Obj", &EventSink::Desable_Obj);
  }
  // The frame number lets a test check when a call came as well as its order. It stays 0 in tests
  // that use only Step.
  void Ping() { log_->push_back("Ping@" + std::to_string(world().frameCount())); }
  void Scheduled() { log_->push_back("Scheduled@" + std::to_string(world().frameCount())); }
  // Deactivates its own object while the animator is still handing out events, which is the case
  // the hiding test needs.
  void Desable_Obj() {
    log_->push_back("Desable_Obj");
    gameObject()->SetActive(false);
  }

 private:
  // Belongs to the test. A cloned sink writes to the same log as its template.
  std::vector<std::string>* log_;
};

// The two keys only give the clip its length, and the single event does the work. Some tests pass
// an event time of 9 with a length of 1, which puts the event beyond the end when only the state
// matters.
AnimationClip EventClip(float eventTime, float length, bool loop, const char* method = "Ping") {
  AnimationClip c;
  c.keys = {{0}, {length}};
  c.events = {{eventTime, method}};
  c.loop = loop;
  return c;
}

TEST(AnimatorDamping, ApproachesTheTargetWithoutOvershoot) {
  struct Case {
    float start, target, dampTime, frame;
  };
  const Case cases[] = {
      {0, 1, 0.1f, kFrame}, {1, -1, 0.1f, kFrame}, {0, 1, 0.1f, 0.25f},  // a long frame
      {0, 5, 0.5f, kFrame}, {0, 1, 0, kFrame},                           // no damping time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << " damp " << c.dampTime << " dt " << c.frame);
    World world;
    auto* a = world.CreateObject("horse")->AddComponent<Animator>();
    a->SetFloat("Forward", c.start);
    float prev = c.start;
    // Multiplying by the direction lets one pair of checks serve rising and falling cases. Going
    // from 1 to -1, a move to 0.5 gives (0.5 - 1) x -1 = 0.5, which counts as progress.
    float dir = c.target > c.start ? 1 : -1;
    for (float t = 0; t < 3; t += c.frame) {
      a->SetFloat("Forward", c.target, c.dampTime, c.frame);
      float v = a->GetFloat("Forward");
      EXPECT_GE((v - prev) * dir, 0) << "moved away from the target at t=" << t;
      EXPECT_LE((v - c.target) * dir, 0) << "passed the target at t=" << t;
      prev = v;
    }
    // Three seconds is at least six times the longest damping time used, 0.5 s, so every case
    // should have settled.
    EXPECT_NEAR(prev, c.target, 1e-3f);
  }
}

TEST(AnimatorDamping, SettlesInAboutTheDampingTime) {
  World world;
  auto* a = world.CreateObject("horse")->AddComponent<Animator>();
  // One full damping time has passed after these calls. The bounds below are loose on purpose:
  // they ask for a value well on its way, not for a particular curve.
  for (int i = 0; i < 6; ++i) a->SetFloat("Turn", 1, 0.1f, kFrame);  // 0.1 s
  float after = a->GetFloat("Turn");
  EXPECT_GT(after, 0.4f);
  EXPECT_LT(after, 0.8f);
  a->SetFloat("Turn", 0.25f);  // a plain set jumps
  EXPECT_FLOAT_EQ(a->GetFloat("Turn"), 0.25f);
  // A parameter that was never set reads as zero, for floats and integers alike.
  EXPECT_FLOAT_EQ(a->GetFloat("Unknown"), 0);
  a->SetInteger("NoOfAnim", 3);
  EXPECT_EQ(a->GetInteger("NoOfAnim"), 3);
  EXPECT_EQ(a->GetInteger("Other"), 0);
}

TEST(AnimatorDamping, AFloatIdNamesTheSameParameterOnTheAnimatorAndItsCopies) {
  World world;
  GameObject* go = world.CreateObject("horse");
  auto* a = go->AddComponent<Animator>();
  a->SetFloat("Speed", 7);  // made first: ids are not simply the order of FloatId calls
  const int forward = a->FloatId(CallName("Forward"));
  const int turn = a->FloatId(CallName("Turn"));
  EXPECT_NE(forward, turn);
  EXPECT_EQ(a->FloatId(CallName("Forward")), forward);

  // A reference animator with no object, driven by name through the same steps. The results are
  // compared exactly, because an id is only another way to reach the same parameter.
  Animator byName;
  for (int i = 0; i < 5; ++i) {
    a->SetFloat(forward, 1, 0.1f, kFrame);
    a->SetFloat(turn, -2, 0.1f, kFrame);
    byName.SetFloat("Forward", 1, 0.1f, kFrame);
    byName.SetFloat("Turn", -2, 0.1f, kFrame);
  }
  EXPECT_EQ(a->GetFloat("Forward"), byName.GetFloat("Forward"));
  EXPECT_EQ(a->GetFloat("Turn"), byName.GetFloat("Turn"));
  // Writing through the two ids must not spill into the parameter that was there before them.
  EXPECT_EQ(a->GetFloat("Speed"), 7);

  auto* copy = world.Instantiate(*go)->GetComponent<Animator>();
  // The id came from the original but is used on the copy. A step of 1 s is ten damping times,
  // hence nearly 3.
  copy->SetFloat(turn, 3, 0.1f, 1);  // a long step all but reaches the target
  EXPECT_NEAR(copy->GetFloat("Turn"), 3, 0.1f);
  EXPECT_EQ(copy->GetFloat("Forward"), a->GetFloat("Forward"));
}

TEST(AnimatorEvents, AnEventFiresOnceAtItsTimeAfterTheScheduledCalls) {
  World world;
  std::vector<std::string> log;
  GameObject* go = world.CreateObject("label");
  auto* sink = go->AddComponent<EventSink>(&log);
  auto* a = go->AddComponent<Animator>();
  a->AddState("Rise", EventClip(0.49f, 1, false));
  a->defaultState = "Rise";
  // Adding the state and naming the default came after the component was enabled, so it is
  // switched off and on to start that state.
  a->SetEnabled(false);
  a->SetEnabled(true);  // enabling plays the default state
  EXPECT_EQ(a->currentState(), "Rise");
  // Same delay as the event's time, so both fall due in one frame and their order can be seen.
  // Frame 29 ends at about 0.483 s, just too early for either.
  sink->Invoke("Scheduled", 0.49f);

  // Three seconds is three times the clip's length, so a clip that wrongly repeated would add
  // entries.
  for (int i = 0; i < 180; ++i) world.Tick(kFrame);
  // 0.49 s is passed in frame 30 (time 0.5), by the scheduled call too: the call runs first.
  EXPECT_EQ(log, (std::vector<std::string>{"Scheduled@30", "Ping@30"}));
  EXPECT_FALSE(a->isPlaying());

  a->Play("Rise");  // restarting plays it again
  for (int i = 0; i < 60; ++i) world.Tick(kFrame);
  // Only the event is repeated. The scheduled call ran once and is not renewed by playing the
  // state again.
  EXPECT_EQ(log.size(), 3u);
}

TEST(AnimatorEvents, LoopingClipsFireOncePerCycleAndTimeZeroCounts) {
  World world;
  std::vector<std::string> log;
  GameObject* go = world.CreateObject("coin");
  go->AddComponent<EventSink>(&log);
  auto* a = go->AddComponent<Animator>();
  a->AddState("Spin", EventClip(0, 0.5f, true));
  a->Play("Spin");
  for (int i = 0; i < 59; ++i) world.Tick(kFrame);  // just short of a second: cycles at 0 and 0.5
  EXPECT_EQ(log.size(), 2u);
  // Time goes from about 0.983 s to 2.983 s, so four more cycle starts are passed and the total is
  // 2 + 4 = 6.
  a->Step(2.0f);  // a long frame passes every cycle it covers: 1, 1.5, 2, 2.5
  EXPECT_EQ(log.size(), 6u);
}

TEST(AnimatorEvents, AnEventThatHidesItsObjectStopsTheAnimatorSafely) {
  World world;
  std::vector<std::string> log;
  GameObject* go = world.CreateObject("popup");
  go->AddComponent<EventSink>(&log);
  auto* a = go->AddComponent<Animator>();
  AnimationClip close = EventClip(0.1f, 0.2f, false, "Desable_Obj");
  // This later event must never arrive, because the first one hides the object.
  close.events.push_back({0.15f, "Ping"});
  a->AddState("Popup_Close", close);
  a->Play("Popup_Close");
  for (int i = 0; i < 30; ++i) world.Tick(kFrame);
  EXPECT_EQ(log, std::vector<std::string>{"Desable_Obj"});
  EXPECT_FALSE(go->activeSelf());
  // The hidden object's animator must also leave the service's live list, not just stop firing.
  EXPECT_EQ(world.Service<AnimatorService>().liveCount(), 0u);
}

TEST(AnimatorStates, UnknownStatesAreLoggedAndIntegerTransitionsSwitchStates) {
  World world;
  auto* a = world.CreateObject("bonus")->AddComponent<Animator>();
  for (int i = 0; i < 3; ++i) a->AddState("Fly" + std::to_string(i), EventClip(9, 1, false));
  for (int i = 0; i < 3; ++i) a->AddTransition("NoOfAnim", i, "Fly" + std::to_string(i));
  {
    // The capture is limited to this block, around the one call that is expected to log an error.
    LogCapture capture;
    a->Play("Missing");
    EXPECT_TRUE(capture.Contains("Missing", LogSeverity::Error));
  }
  // A failed Play leaves the animator with no current state.
  EXPECT_EQ(a->currentState(), "");
  a->SetInteger("NoOfAnim", 2);
  world.Tick(kFrame);
  EXPECT_EQ(a->currentState(), "Fly2");
  world.Tick(kFrame);
  // The frame that makes the switch already advances the new state, so two ticks give two frames
  // of time. A restart on every frame would leave it at one.
  EXPECT_NEAR(a->stateTime(), 2 * kFrame, 1e-5f);  // not restarted while the condition holds
}

// The service walks only animators that have something to play; one that gets its states
// later, in whatever order, still plays them.
TEST(AnimatorStates, StatesAddedAfterTheAnimatorStartsStillPlay) {
  // Each value is a moment at which the animator gets what it needs to play. The loop below builds
  // the object differently for each and then expects the same single event.
  enum class When { BeforeAdding, AfterEnabling, WhileDisabled, TransitionLater };
  struct Case {
    const char* what;
    When when;
  };
  const Case cases[] = {{"states before the component is added", When::BeforeAdding},
                        {"states added to a running animator", When::AfterEnabling},
                        {"states added while it is disabled", When::WhileDisabled},
                        {"a transition added to a running animator", When::TransitionLater}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    std::vector<std::string> log;
    GameObject* go = world.CreateObject("coin");
    go->AddComponent<EventSink>(&log);
    const AnimationClip ping = EventClip(0.05f, 0.1f, false);
    Animator* a = nullptr;
    if (c.when == When::BeforeAdding) {
      // While the object is inactive the animator does not start, so its state is in place before
      // it first becomes active.
      go->SetActive(false);
      a = go->AddComponent<Animator>();
      a->AddState("Fly", ping);
      go->SetActive(true);
    } else {
      a = go->AddComponent<Animator>();
      // A frame passes with nothing to play, so the service has had the chance to leave this
      // animator out of its walk.
      world.Tick(kFrame);
      if (c.when == When::WhileDisabled) a->SetEnabled(false);
      if (c.when == When::TransitionLater) {
        // The parameter already holds 1 when the transition is added, so the transition must react
        // to the present value and not only to a change.
        a->SetInteger("NoOfAnim", 1);
        world.Tick(kFrame);
        a->AddState("Fly", ping);
        a->AddTransition("NoOfAnim", 1, "Fly");
      } else {
        a->AddState("Fly", ping);
      }
      if (c.when == When::WhileDisabled) {
        world.Tick(kFrame);
        a->SetEnabled(true);
      }
    }
    // The transition case gets no Play call: the transition itself has to start the state.
    if (c.when != When::TransitionLater) a->Play("Fly");
    for (int i = 0; i < 12; ++i) world.Tick(kFrame);
    ASSERT_EQ(log.size(), 1u);
    // Only the start of the entry is compared, since the frame in which the event fires differs
    // between the cases.
    EXPECT_EQ(log[0].rfind("Ping@", 0), 0u);
    EXPECT_EQ(a->currentState(), "Fly");
  }
}

TEST(AnimatorPose, OffsetScaleAndAlphaFollowTheClipFromTheRestPose) {
  World world;
  GameObject* go = world.CreateObject("label");
  go->transform.SetLocalPosition({100, 200, 0});
  go->transform.SetLocalScale({2, 2, 2});
  auto* a = go->AddComponent<Animator>();
  AnimationClip rise;
  // Each key holds a time, an offset, a scale factor and an alpha. Halfway, the offset of 25
  // raises y from 200 to 225, and the factor of 1.25 turns the scale of 2 into 2.5.
  rise.keys = {{0, {0, 0}, {1, 1, 1}, 1}, {1, {0, 50}, {1.5f, 1.5f, 1}, 0}};
  a->AddState("Rise", rise);
  a->Play("Rise");
  a->Step(0.5f);
  EXPECT_TRUE(Approximately(go->transform.localPosition(), {100, 225, 0}));
  EXPECT_TRUE(Approximately(go->transform.localScale(), {2.5f, 2.5f, 2}));
  EXPECT_NEAR(a->alpha(), 0.5f, 1e-5f);

  // Game code moves it mid-way: the clip carries on from the new place.
  go->transform.SetLocalPosition({300, 225, 0});
  a->Step(0.5f);
  // The offset grows from 25 to 50, so y goes from 225 to 250, while x keeps the 300 set by the
  // game code.
  EXPECT_TRUE(Approximately(go->transform.localPosition(), {300, 250, 0}));
  a->Step(1.0f);  // held at the last key
  EXPECT_TRUE(Approximately(go->transform.localPosition(), {300, 250, 0}));
  EXPECT_NEAR(a->alpha(), 0, 1e-6f);

  // Playing again starts from the rest pose, not from where the last run ended.
  a->Play("Rise");
  // A step of zero applies the first key without moving time. The old offset of 50 is taken off y
  // (250 - 50 = 200), but the move to x = 300 remains.
  a->Step(0);
  EXPECT_TRUE(Approximately(go->transform.localPosition(), {300, 200, 0}));
}

TEST(AnimatorPose, ACloneHasTheStatesButNotTheRunningState) {
  World world;
  GameObject* go = world.CreateObject("template");
  auto* a = go->AddComponent<Animator>();
  a->AddState("Rise", EventClip(9, 1, false));
  a->SetFloat("Forward", 0.5f);
  a->Play("Rise");
  a->Step(0.3f);
  // States and parameter values are copied, while the current state and its time start empty.
  auto* b = world.Instantiate(*go)->GetComponent<Animator>();
  EXPECT_TRUE(b->HasState("Rise"));
  EXPECT_FLOAT_EQ(b->GetFloat("Forward"), 0.5f);
  EXPECT_EQ(b->currentState(), "");
  EXPECT_EQ(b->stateTime(), 0);
}

// Copies share one set of states; a state added or replaced on either side afterwards is
// that side's alone, and the other keeps playing what it had.
TEST(AnimatorStates, ACopysStatesAreItsOwnOnceEitherSideChangesThem) {
  World world;
  std::vector<std::string> log;
  GameObject* go = world.CreateObject("template");
  go->AddComponent<EventSink>(&log);
  auto* a = go->AddComponent<Animator>();
  a->AddState("Rise", EventClip(0.05f, 0.1f, false));
  // Hides the template, so that only the copy can add entries to the shared log.
  go->SetActive(false);
  auto* b = world.Instantiate(*go)->GetComponent<Animator>();
  b->AddState("Fall", EventClip(0.05f, 0.1f, false));
  // The new clip calls a different method, so a Ping in the log proves that the copy still has the
  // old one.
  a->AddState("Rise", EventClip(0.05f, 0.1f, false, "Scheduled"));  // replaced on the template only
  a->AddTransition("NoOfAnim", 1, "Rise");
  EXPECT_TRUE(b->HasState("Fall"));
  EXPECT_FALSE(a->HasState("Fall"));
  b->gameObject()->SetActive(true);
  b->Play("Rise");
  // This value would trigger the template's transition if the copy shared it, and could restart
  // the state.
  b->SetInteger("NoOfAnim", 1);
  for (int i = 0; i < 12; ++i) world.Tick(kFrame);
  ASSERT_EQ(log.size(), 1u) << "the copy plays its own Rise once, with no transition of the template's";
  EXPECT_EQ(log[0].rfind("Ping@", 0), 0u);
}

// An event that replaces the playing state's clip: the step that fired it walks the events it
// began with, and the next play uses the new clip.
TEST(AnimatorEvents, AnEventThatReplacesTheStatesFinishesTheStepItWasIn) {
  World world;
  std::vector<std::string> log;
  GameObject* go = world.CreateObject("popup");
  auto* a = go->AddComponent<Animator>();
  // A sink whose event handler replaces the very state that is playing, in the middle of the step
  // that called it.
  struct Swapper : EventSink {
    Swapper(std::vector<std::string>* log, Animator** a) : EventSink(log), a_(a) { BindCall("Swap", &Swapper::Swap); }
    void Swap() { (*a_)->AddState("Open", EventClip(0.01f, 0.1f, false, "Scheduled")); }
    Animator** a_;
  };
  Animator* target = a;
  go->AddComponent<Swapper>(&log, &target);
  AnimationClip open = EventClip(0.01f, 0.1f, false, "Swap");
  // Comes after the swap but within the same step of 0.05 s. The replacement clip has no such
  // event, so seeing it proves that the step kept to the old list.
  open.events.push_back({0.02f, "Ping"});
  a->AddState("Open", open);
  a->Play("Open");
  a->Step(0.05f);
  EXPECT_EQ(log, std::vector<std::string>{"Ping@0"});
  a->Play("Open");
  a->Step(0.05f);
  // The second run logs only Scheduled, from the replacement clip. The frame number is 0 because
  // the world is never ticked here.
  EXPECT_EQ(log, (std::vector<std::string>{"Ping@0", "Scheduled@0"}));
}

}  // namespace
