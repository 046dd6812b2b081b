/*
 * Checks the coins offered to a player who returns after time away. The tests put track data and a
 * time stamp into the preference store first and then start the game, because the panel works from
 * what is stored at that moment. They read the hours, coins and label from the panel, hide it in
 * several ways and compare the coin balance before and after. The last test skips the panel and
 * calls the reward sum directly with extreme values.
 */
#include <optional>

#include "boosts/Wecomeback_pnl.h"
#include "core/TargetTime.h"
#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

const DateTime kNow = DateTime::FromParts(2024, 3, 10, 14, 0, 0).value();

// What the store is given for one track; the expected reward grows with horses times earning, and
// a locked track adds nothing.
struct TrackState {
  bool unlocked;
  int32_t horses;
  int32_t earning;
};

class WelcomeBackTest : public GameFixture {
 protected:
  // Culture and clock are pinned because the stamp is stored as text and compared with the current
  // time; a moving clock could tip a case over an hour boundary.
  ScopedCulture culture{"en-US"};
  ScopedClock clock{kNow};
  LogCapture log;

  void Stored(const char* name, const TrackState& t) {
    const std::string n = name;
    // The stored flag means locked, so the value is inverted: unlocked true writes false.
    FlagPref(n + keys::track::kThisIslocked, true) = !t.unlocked;
    IntPref(n + keys::track::kTotalHores) = t.horses;
    IntPref(n + keys::track::kHoresEarnCoin) = t.earning;
  }
  // Away for that long before this start; nothing means no stamp at all.
  void AwayFor(std::optional<TimeSpan> away) {
    if (!away) return;
    // The sign is turned so that the stamp lands in the past: 3 hours away gives -10800 seconds. A
    // negative span gives a stamp ahead of now, as after a clock set back.
    const int64_t s = -away->micros() / TimeSpan::kPerSecond;
    TargetTime::SetTime(keys::kOffLineGameEarnig, 0, 0, static_cast<int>(s));
  }
  Wecomeback_pnl& Panel() { return *ui().WelComeBack_pnl->GetComponent<Wecomeback_pnl>(); }
  bool ClickNamed(GameObject* panel, std::string_view name) {
    for (platform::Button* b : panel->GetComponentsInChildren<platform::Button>())
      if (b->gameObject()->name == name) return world->Service<UIService>().Click(*b);
    return false;
  }
};

TEST_F(WelcomeBackTest, PaysWhatTheUnlockedTracksEarnedWhileAway) {
  struct Case {
    const char* name;
    std::optional<TimeSpan> away;
    TrackState first, second;
    bool shown;
    int32_t hours;
    int32_t coins;
    const char* label;
  };
  // Per hour these tracks give 5 * 10 = 50 and 3 * 100 = 300, and the expected sums carry a
  // further factor of 6. Three hours make 350 * 3 * 6 = 6300; thirty hours are cut to 8 and make
  // 350 * 8 * 6 = 16800.
  const TrackState example1{true, 5, 10}, example2{true, 3, 100};
  const Case cases[] = {
      {"no stamp", std::nullopt, example1, example2, false, 0, 0, ""},
      {"59 minutes", TimeSpan::FromHMS(0, 59, 0), example1, example2, false, 0, 0, ""},
      {"3 hours, two tracks", TimeSpan::FromHMS(3, 0, 0), example1, example2, true, 3, 6300, "6.3K"},
      {"30 hours count 8", TimeSpan::FromHMS(30, 0, 0), example1, example2, true, 8, 16800, "16.8K"},
      {"locked track adds nothing", TimeSpan::FromHMS(3, 0, 0), example1, {false, 3, 100}, true, 3, 900, "900"},
      {"past the 32-bit range", TimeSpan::FromHMS(8, 0, 0), {true, 5, INT32_MAX}, example2, true, 8, INT32_MAX, "2.1B"},
      {"clock set back", TimeSpan::FromHMS(-5, 0, 0), example1, example2, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a new game on the same store, so the track data and the stamp left by the
    // previous case must go before new ones are written.
    store.DeleteAll();
    log.Clear();
    Stored("Track1", c.first);
    Stored("Track2", c.second);
    AwayFor(c.away);
    StartGame();
    ASSERT_EQ(ui().WelComeBack_pnl->activeSelf(), c.shown);
    if (c.shown) {
      EXPECT_EQ(Panel().Hours, c.hours);
      EXPECT_EQ(Panel().Coins, c.coins);
      EXPECT_EQ(Panel().Coins_txt->text, c.label);
      EXPECT_FLOAT_EQ(Panel().slider->value(), static_cast<float>(c.hours));
      EXPECT_TRUE(log.Contains("Hours =" + std::to_string(c.hours), LogSeverity::Error));
      Run(TapGuard::kDefaultSeconds);  // it opened by itself: no tap at first
      // Read after the run and just before the click, so that coins gained in between stay out of
      // the difference.
      const int64_t before = GameManager::TotalCoins();
      ASSERT_TRUE(ClickNamed(ui().WelComeBack_pnl, "Collect"));
      EXPECT_FALSE(ui().WelComeBack_pnl->activeSelf());
      EXPECT_EQ(GameManager::TotalCoins() - before, c.coins) << "closing pays the amount shown";
    } else {
      EXPECT_FALSE(log.Contains("Hours =")) << "nothing is computed for a panel never shown";
    }
    world->Quit();
    world.reset();
  }
}

TEST_F(WelcomeBackTest, EveryHidingPaysTheAmountComputedAtTheFirstShowing) {
  Stored("Track1", {true, 5, 10});
  AwayFor(TimeSpan::FromHMS(2, 0, 0));
  StartGame();
  ASSERT_EQ(Panel().Coins, 600);
  // Five horses at 1000 would give 5 * 1000 * 2 * 6 = 60000 if the panel computed again on its
  // second showing.
  IntPref(std::string("Track1") + keys::track::kHoresEarnCoin) = 1000;
  const int64_t before = GameManager::TotalCoins();
  ui().WelComeBack_pnl->SetActive(false);
  ui().WelComeBack_pnl->SetActive(true);
  Run(kFrame);
  EXPECT_EQ(Panel().Coins, 600) << "computed once per panel lifetime";
  ui().WelComeBack_pnl->SetActive(false);
  // Two hidings pay 600 each, the second one without a new absence.
  EXPECT_EQ(GameManager::TotalCoins() - before, 1200);
}

TEST_F(WelcomeBackTest, QuittingWithThePanelOpenPaysItAndTheNextStartShowsNone) {
  Stored("Track1", {true, 5, 10});
  AwayFor(TimeSpan::FromHMS(2, 0, 0));
  StartGame();
  ASSERT_TRUE(ui().WelComeBack_pnl->activeSelf());
  const int64_t before = GameManager::TotalCoins();
  Restart();
  EXPECT_GE(GameManager::TotalCoins() - before, 600) << "the panel hid as the scene went down";
  EXPECT_FALSE(ui().WelComeBack_pnl->activeSelf()) << "the quit renewed the stamp";
}

TEST_F(WelcomeBackTest, TheSumIsTakenWideAndSaturates) {
  // OfflineReward needs no panel and no started game: a bare world with three tracks is enough,
  // and the map name is the prefix under which each track's data is stored.
  World w;
  std::vector<MapManagment*> tracks;
  for (const char* name : {"A", "B", "C"}) {
    auto* m = w.CreateObject(name)->AddComponent<MapManagment>();
    m->mapData.MapName = name;
    tracks.push_back(m);
  }
  // INT32_MAX squared is about 4.6e18, half of what a signed 64-bit number holds, so multiplying
  // by 8 hours already passes that limit.
  Stored("A", {true, INT32_MAX, INT32_MAX});
  Stored("B", {true, INT32_MAX, INT32_MAX});
  Stored("C", {false, INT32_MAX, INT32_MAX});
  EXPECT_EQ(Wecomeback_pnl::OfflineReward(tracks, 8), INT32_MAX) << "even 64 bits would wrap here";
  // The bad count must be dropped per track: if it were summed, -5 * 10 would cancel the 50 of the
  // second track and give 0 instead of 50 * 6 = 300.
  Stored("A", {true, -5, 10});
  Stored("B", {true, 5, 10});
  EXPECT_EQ(Wecomeback_pnl::OfflineReward(tracks, 1), 300) << "a damaged negative count adds nothing";
  EXPECT_EQ(Wecomeback_pnl::OfflineReward(tracks, -3), 0) << "a reward is never negative";
}

}  // namespace
}  // namespace paddock::test
