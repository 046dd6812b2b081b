/*
 * Puts three timed boosts through shared checks, then looks closer at the temporary horses that
 * one of them spawns. Showing a boost's button starts an offer of ten counted seconds; tapping it
 * opens a panel that freezes the count, and Button_press grants the boost and starts a run of
 * sixty seconds. The kMembers table lets one test body drive all three through their common base,
 * TimedBoost. Part of the state is static, two IsActive flags and a shared counter, so it outlives
 * a game world and TearDown resets it.
 */
#include <map>
#include <string>
#include <vector>

#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

// Which boost a case drives, with the facts that tell the three apart.
struct Member {
  const char* name;
  // Pointers to members, not to objects, so that the constant table can be resolved against
  // whichever UiManager the current game has.
  GameObject* UiManager::*button;
  GameObject* UiManager::*panel;
  // Whether running() turns false when the minute is over. For the two-horses boost it stays true
  // until the button is shown again.
  bool endClearsFlag;
};

const Member kMembers[] = {
    {"BootTime_Managment", &UiManager::BootTime, &UiManager::BoostTime_pnl, true},
    {"Plus_2_Hores_Managment", &UiManager::Plus2Hores, &UiManager::Plus2Hores_pnl, false},
    {"TwoX_Experience", &UiManager::TwoXExperience, &UiManager::Twox_Experience_pnl, true},
};

class TimedBoostTest : public GameFixture {
 protected:
  void SetUp() override {
    keys::PrivacyAccepted() = "Yes";
    StartGame();
    // The offers come only when a test shows them.
    gm().CancelInvoke("ActiveOffer");
  }
  void TearDown() override {
    BootTime_Managment::IsActive = false;
    TwoX_Experience::IsActive = false;
    Plus_2_Hores_Managment::TimerCounter = 0;
    GameFixture::TearDown();
  }

  GameObject* Button(const Member& m) { return ui().*m.button; }
  GameObject* Panel(const Member& m) { return ui().*m.panel; }
  // Asks for the base type, which finds whichever of the three boosts sits on the button.
  TimedBoost& Boost(const Member& m) { return *Button(m)->GetComponent<TimedBoost>(); }
  bool Click(platform::Button* b) { return world->Service<UIService>().Click(*b); }
  // Returns false both when no button has that name and when the tap does not reach it.
  bool ClickNamed(GameObject* panel, std::string_view name) {
    for (platform::Button* b : panel->GetComponentsInChildren<platform::Button>())
      if (b->gameObject()->name == name) return Click(b);
    return false;
  }
  // Shows the offer, waits, taps it and grants it, as a player who watched the video: false when
  // the tap did not reach the offer.
  bool Grant(const Member& m) {
    Button(m)->SetActive(true);
    Run(2);
    if (!Click(Button(m)->GetComponent<platform::Button>())) return false;
    // The tap above only opens the panel. Button_press is the grant itself: it hides that panel
    // and starts the sixty seconds.
    Boost(m).Button_press();
    return true;
  }
  bool Attention(const Member& m) { return Boost(m).particleSystem->gameObject()->activeSelf(); }
  int TempHorses(int trackIndex) {
    int n = 0;
    for (HoresController* h : track(trackIndex).mapData.AllHoresList) n += h->TempHores ? 1 : 0;
    return n;
  }
};

TEST_F(TimedBoostTest, AnUntouchedOfferHidesOnTheFirstFrameAtOrBelowZero) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    Button(m)->SetActive(true);
    TimedBoost& b = Boost(m);
    EXPECT_FLOAT_EQ(b.remaining(), 10);
    EXPECT_FALSE(b.running());
    EXPECT_FALSE(Attention(m));
    EXPECT_FLOAT_EQ(b.Slider->value(), 10);
    int frames = 0;
    float before = b.remaining();
    while (Button(m)->activeSelf() && frames < 1000) {
      // Keeps the count from before each frame, so that after the loop the last step can be seen
      // to go from above zero to zero or below.
      before = b.remaining();
      Run(kFrame);
      ++frames;
      if (frames == 60) {
        // Shown again while visible: the offer goes on unchanged.
        const float now = b.remaining();
        Button(m)->SetActive(true);
        EXPECT_FLOAT_EQ(b.remaining(), now);
      }
      if (Button(m)->activeSelf()) {
        ASSERT_GT(b.remaining(), 0);
        EXPECT_FLOAT_EQ(b.Slider->value(), b.remaining());
        // The bound is strict: the particles stay off at exactly five seconds left.
        ASSERT_EQ(Attention(m), b.remaining() < 5) << "at " << b.remaining();
      }
    }
    EXPECT_LE(b.remaining(), 0) << "hidden at or below 0";
    EXPECT_GT(before, 0) << "and on the first such frame";
    EXPECT_NEAR(frames * kFrame, 10, 2 * kFrame);
    EXPECT_TRUE(Attention(m));
  }
}

TEST_F(TimedBoostTest, TheConfirmationPanelFreezesTheOfferAndClosingItResumes) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    Button(m)->SetActive(true);
    Run(3);
    ASSERT_TRUE(Click(Button(m)->GetComponent<platform::Button>())) << "tapping the offer opens its panel";
    ASSERT_TRUE(Panel(m)->activeSelf());
    const float frozen = Boost(m).remaining();
    Run(20);
    EXPECT_FLOAT_EQ(Boost(m).remaining(), frozen);
    EXPECT_TRUE(Button(m)->activeSelf());
    ASSERT_TRUE(ClickNamed(Panel(m), "Close"));
    EXPECT_FALSE(Panel(m)->activeSelf());
    Run(1);
    EXPECT_NEAR(Boost(m).remaining(), frozen - 1, 1e-3);
    // Counted time is now 3 + 1 + 7 = 11 s, past the ten of the offer. The 20 s under the panel
    // add nothing; otherwise the button would have been gone before the panel closed.
    Run(7);
    EXPECT_FALSE(Button(m)->activeSelf()) << "10 s of counted time in all";
  }
}

// The timer's text is written only when its figures change, yet a text something else wrote
// over it is put right on the next frame.
TEST_F(TimedBoostTest, TheTimerTextComesBackAfterAnotherWriter) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(Grant(m));
    Run(0.25f);
    const std::string shown = Boost(m).Timer_txt->text;
    // With 59.75 s left the label reads 00:60, and one frame later the figures are still the same.
    // Comparing only the figures would therefore leave the stale text in place; the label's own
    // text has to be compared too.
    Boost(m).Timer_txt->text = "stale";
    Run(kFrame);
    EXPECT_EQ(Boost(m).Timer_txt->text, shown);
  }
}

TEST_F(TimedBoostTest, TheRunningTimerCountsDownFromSixtyAndTheBoostEndsBelowZero) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(Grant(m));
    EXPECT_FALSE(Panel(m)->activeSelf()) << "the grant hides the panel";
    EXPECT_TRUE(Boost(m).running());
    EXPECT_FLOAT_EQ(Boost(m).remaining(), 60);

    std::vector<std::string> labels;
    float before = 60;
    int frames = 0;
    while (Button(m)->activeSelf() && frames < 5000) {
      before = Boost(m).remaining();
      Run(kFrame);
      ++frames;
      // The frame that ends the boost hides the button, and the checks below hold only while it is
      // visible.
      if (!Button(m)->activeSelf()) break;
      const float left = Boost(m).remaining();
      const std::string& text = Boost(m).Timer_txt->text;
      if (left > 59.5f) {
        ASSERT_EQ(text, "00:60") << left;
      }
      // Records a text only when it changes. Rounding gives 00:60 for the first half second and
      // 00:00 for the last, which makes 61 labels rather than 60.
      if (labels.empty() || labels.back() != text) labels.push_back(text);
      ASSERT_TRUE(Boost(m).Timer->activeSelf());
      ASSERT_FALSE(Boost(m).Slider->gameObject()->activeSelf());
      ASSERT_FALSE(Attention(m));
    }
    ASSERT_EQ(labels.size(), 61u);
    for (int s = 0; s <= 60; ++s) {
      char want[8];
      std::snprintf(want, sizeof want, "00:%02d", 60 - s);
      EXPECT_EQ(labels[static_cast<size_t>(s)], want);
    }
    // Unlike the offer, which hides at exactly zero, a run goes on at zero and ends only below it.
    EXPECT_LT(Boost(m).remaining(), 0) << "ends only below 0";
    EXPECT_GE(before, 0) << "on the first frame below 0";
    EXPECT_NEAR(frames * kFrame, 60, 2 * kFrame);
    EXPECT_EQ(Boost(m).running(), !m.endClearsFlag) << "the two-horses flag stays set until the next showing";
    Button(m)->SetActive(true);
    EXPECT_FALSE(Boost(m).running()) << "a new showing is a fresh offer";
    EXPECT_FLOAT_EQ(Boost(m).remaining(), 10);
    Button(m)->SetActive(false);
  }
}

TEST_F(TimedBoostTest, TheClassLevelStateIsWhatTheRaceLoopReads) {
  ui().BootTime->SetActive(true);
  ui().TwoXExperience->SetActive(true);
  ui().Plus2Hores->SetActive(true);
  EXPECT_FLOAT_EQ(Plus_2_Hores_Managment::TimerCounter, 10) << "the offer counts on the shared counter";
  Run(1);
  ui().BootTime->GetComponent<BootTime_Managment>()->Button_press();
  ui().TwoXExperience->GetComponent<TwoX_Experience>()->Button_press();
  EXPECT_TRUE(BootTime_Managment::IsActive);
  EXPECT_TRUE(TwoX_Experience::IsActive);
  EXPECT_FALSE(ui().Plus2Hores->GetComponent<Plus_2_Hores_Managment>()->IsActive);
  // One second more than the run lasts, so both flags must have been cleared by now.
  Run(61);
  EXPECT_FALSE(BootTime_Managment::IsActive);
  EXPECT_FALSE(TwoX_Experience::IsActive);
}

TEST_F(TimedBoostTest, AButtonCannotBePressedWhileItsBoostRuns) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    Button(m)->SetActive(true);
    Run(1);
    Boost(m).Button_press();
    Run(1);
    auto* b = Button(m)->GetComponent<platform::Button>();
    EXPECT_FALSE(b->interactable);
    EXPECT_FALSE(Click(b));
    EXPECT_FALSE(Panel(m)->activeSelf());
    EXPECT_NEAR(Boost(m).remaining(), 59, 1e-3) << "and the boost runs on";
  }
}

class TwoHorsesTest : public TimedBoostTest {
 protected:
  void SetUp() override {
    // The content and the owned tracks must be in place before the base set-up, because that
    // starts the game.
    content = SmallContent(4);
    // Three tracks owned, the fourth locked.
    for (const char* name : {"Track2", "Track3"})
      FlagPref(std::string(name) + keys::track::kThisIslocked, true) = false;
    TimedBoostTest::SetUp();
  }
  Plus_2_Hores_Managment& Plus2() { return *ui().Plus2Hores->GetComponent<Plus_2_Hores_Managment>(); }
};

TEST_F(TwoHorsesTest, SpawnsOneTemporaryHorsePerUnlockedTrackAtOnceAndOneTwoSecondsLater) {
  ui().Plus2Hores->SetActive(true);
  Run(1);
  Plus2().Button_press();
  Run(kFrame);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TempHorses(i), 1) << "track " << i;
  // One frame and 1.9 s fall just short of the second spawn at two seconds; the next 0.2 s go past
  // it.
  Run(1.9);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TempHorses(i), 1) << "track " << i;
  Run(0.2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TempHorses(i), 2) << "track " << i;
  EXPECT_EQ(TempHorses(3), 0) << "the locked track gets none";
  EXPECT_EQ(track(0).mapData.TotalHores(), 1) << "temporary horses are not owned";
}

TEST_F(TwoHorsesTest, ANewOfferKeepsTheTemporaryHorsesLappingUntilItsCounterRunsOut) {
  ui().Plus2Hores->SetActive(true);
  Run(1);
  Plus2().Button_press();
  while (ui().Plus2Hores->activeSelf()) Run(kFrame);
  ASSERT_LE(Plus_2_Hores_Managment::TimerCounter, 0) << "the boost is over";
  ui().Plus2Hores->SetActive(true);
  EXPECT_FLOAT_EQ(Plus_2_Hores_Managment::TimerCounter, 10);

  // The temporary horses still lapping now, and where each is on its lap.
  std::map<HoresController*, int32_t> lapping;
  // Horses already marked to leave at the end of their lap are left out, since the new offer is
  // only expected to keep the others.
  for (int i = 0; i < 3; ++i)
    for (HoresController* h : track(i).mapData.AllHoresList)
      if (h->TempHores && !h->DestrildAfterArraiwDestination()) lapping[h] = h->poscounter();
  ASSERT_FALSE(lapping.empty());
  int lapEnds = 0;
  while (Plus_2_Hores_Managment::TimerCounter > 0) {
    Run(kFrame);
    for (auto& [h, at] : lapping) {
      ASSERT_FALSE(h->DestrildAfterArraiwDestination()) << "no horse leaves while the offer counts";
      // The position counter climbs along the lap and starts over at its end, so a value lower
      // than on the previous frame means a finished lap.
      if (h->poscounter() < at) ++lapEnds;
      at = h->poscounter();
    }
  }
  EXPECT_GT(lapEnds, 0) << "some horse finished a lap meanwhile, and stayed";
  // Horses leave at the end of a lap, not at once, so they get ample time to complete the one they
  // are on.
  Run(240);
  EXPECT_EQ(TempHorses(0) + TempHorses(1) + TempHorses(2), 0) << "they leave once the counter is out";
}

TEST_F(TimedBoostTest, AGrantAfterTheButtonHidStillEndsAfterItsMinute) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    ASSERT_FALSE(Button(m)->activeSelf());
    Boost(m).Button_press();
    EXPECT_TRUE(Button(m)->activeSelf());
    EXPECT_TRUE(Boost(m).running());
    // Showing a button resets it to a ten-second offer, and the grant itself shows the hidden
    // button. Sixty seconds left means the run was started after that reset and not wiped by it.
    EXPECT_FLOAT_EQ(Boost(m).remaining(), 60);
    Run(60.1);
    EXPECT_FALSE(Button(m)->activeSelf());
  }
  EXPECT_FALSE(BootTime_Managment::IsActive);
  EXPECT_FALSE(TwoX_Experience::IsActive);
}

TEST_F(TimedBoostTest, ARestartHasNoBoostRunning) {
  for (const Member& m : kMembers) {
    Button(m)->SetActive(true);
    Run(kFrame);
    Boost(m).Button_press();
  }
  Run(5);
  Restart();
  // Static flags survive the old world, so a restart in the same process has to clear them
  // explicitly.
  EXPECT_FALSE(BootTime_Managment::IsActive);
  EXPECT_FALSE(TwoX_Experience::IsActive);
  // Zero rather than ten, since no offer is showing either.
  EXPECT_FLOAT_EQ(Plus_2_Hores_Managment::TimerCounter, 0);
  for (const Member& m : kMembers) EXPECT_FALSE(Button(m)->activeSelf()) << m.name;
}

TEST_F(TimedBoostTest, TimerLabelIsTheFloorOfTheMinutesAndTheRoundedRemainder) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Minutes are rounded down before the seconds are rounded, and no carry follows. 119.7 s is one
  // whole minute with 59.7 s over, which gives 01:60 and not 02:00; 59.5 s rounds up to 00:60.
  const Case cases[] = {{59.6f, "00:60"}, {59.5f, "00:60"},  {59.4f, "00:59"}, {0.4f, "00:00"},
                        {61.2f, "01:01"}, {119.7f, "01:60"}, {600, "10:00"}};
  for (const Case& c : cases) EXPECT_EQ(TimedBoost::TimerText(c.seconds), c.text) << c.seconds;
}

TEST_F(TimedBoostTest, TheDoubleEarningButtonSparklesAtOnceAndEveryTwentySeconds) {
  ParticleSystem* ps = ui().TwoX1Min_PS;
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(ui().IsInvoking("Active_TwoX1Min"));
  // The checks fall at 5, 20.1, 25.1 and 40.1 s after the start: the bursts due at 20 and 40 s
  // have just begun, and five seconds after a burst begins it is over.
  Run(5);
  EXPECT_FALSE(ps->isPlaying());
  Run(15.1);
  EXPECT_TRUE(ps->isPlaying());
  Run(5);
  EXPECT_FALSE(ps->isPlaying());
  Run(15);
  EXPECT_TRUE(ps->isPlaying());
}

}  // namespace
}  // namespace paddock::test
