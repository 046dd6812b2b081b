/*
 * Checks time stamps kept as text in the preference store and the differences taken from them.
 * SetTime writes now plus an offset, and the readers parse it back and compare it with the current
 * time. Hours count from the stamp to now, while minutes and seconds count from now to the stamp,
 * so the signs are opposite. The tests move a pinned clock between writing and reading.
 */
#include <gtest/gtest.h>

#include "core/TargetTime.h"
#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "platform/World.h"

using namespace platform;
using paddock::TargetTime;

namespace {

const DateTime kStart = DateTime::FromParts(2023, 12, 18, 8, 27, 0).value();

class TargetTimeTest : public ::testing::Test {
 protected:
  // Moves the pinned clock: the stamp was written at kStart, now is kStart + span.
  void NowIs(TimeSpan span) { Clock::SetStart(kStart.Add(span)); }

  // Declared before the scope that points the preferences at it, so it is destroyed after that
  // scope has ended.
  MemoryPrefStore store;
  ScopedPrefs scoped{store};
  ScopedCulture culture{"en-US"};
  ScopedClock clock{kStart};
  LogCapture log;
};

TEST_F(TargetTimeTest, SetTimeWritesTheGeneralFormAndLogsIt) {
  TargetTime::SetTime("OffLineGameEarnig");
  EXPECT_EQ(store.GetString("OffLineGameEarnig"), "12/18/2023 8:27:00 AM");
  EXPECT_TRUE(log.Contains("<color=yellow>OffLineGameEarnig set</color>", LogSeverity::Info));
  // The parts are added with their signs: 8:27:00 plus 1:30:00 less 5 seconds is 9:56:55.
  TargetTime::SetTime("Boost", 1, 30, -5);
  EXPECT_EQ(store.GetString("Boost"), "12/18/2023 9:56:55 AM");
  // Nine hours back from 8:27 crosses midnight, so the date must change too.
  TargetTime::SetTime("Back", -9, 0, 0);
  EXPECT_EQ(store.GetString("Back"), "12/17/2023 11:27:00 PM");
  EXPECT_EQ(log.lines().size(), 1u) << "only the first form logs";
}

TEST_F(TargetTimeTest, HoursAreWholeHoursFromTheStampToNow) {
  // Hours are a total cut toward zero, not a clock component: 400 days give 9600, minus 1:30 gives
  // -1 and minus 59 minutes gives 0.
  struct Case {
    TimeSpan elapsed;
    int hours;
  } cases[] = {
      {TimeSpan::FromHMS(0, 59, 59), 0},
      {TimeSpan::FromHMS(1, 0, 0), 1},
      {TimeSpan::FromHMS(1, 59, 0), 1},
      {TimeSpan::FromHMS(49, 0, 0), 49},
      {-TimeSpan::FromHMS(1, 30, 0), -1},
      {-TimeSpan::FromHMS(0, 59, 0), 0},
      {TimeSpan::FromHMS(24 * 400, 0, 0), 24 * 400},
  };
  TargetTime::SetTime("OffLineGameEarnig");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hours);
    NowIs(c.elapsed);
    EXPECT_EQ(TargetTime::GetDifferenceHours("OffLineGameEarnig"), c.hours);
  }
}

TEST_F(TargetTimeTest, FractionsOfASecondAreDropped) {
  Clock::SetStart(kStart.Add(TimeSpan(900'000)));  // 8:27:00.900
  TargetTime::SetTime("stamp");
  EXPECT_EQ(store.GetString("stamp"), "12/18/2023 8:27:00 AM");
  // 9:27:00.500 is 59 min 59.6 s after the stamp as written, though under an hour after 8:27:00.900.
  NowIs(TimeSpan::FromHMS(1, 0, 0) + TimeSpan(500'000));
  EXPECT_EQ(TargetTime::GetDifferenceHours("stamp"), 1);
  // One millisecond short of the hour by the written stamp still counts as 0, so nothing is
  // rounded up.
  NowIs(TimeSpan::FromHMS(0, 59, 59) + TimeSpan(999'000));
  EXPECT_EQ(TargetTime::GetDifferenceHours("stamp"), 0);
}

TEST_F(TargetTimeTest, MinutesAndSecondsAreTheComponentsOfTheTimeAhead) {
  TargetTime::SetTime("boost", 0, 2, 5);
  EXPECT_EQ(TargetTime::GetDifferenceMinutes("boost"), 2);
  EXPECT_EQ(TargetTime::GetDifferenceSecond("boost"), 5);
  TargetTime::SetTime("long", 3, 2, 5);
  EXPECT_EQ(TargetTime::GetDifferenceMinutes("long"), 2) << "a component, not the total";
  // The stamp was 125 seconds ahead and 180 have passed, leaving -55 seconds: the minutes part is
  // 0 and the seconds part carries the sign.
  NowIs(TimeSpan::FromHMS(0, 3, 0));
  EXPECT_EQ(TargetTime::GetDifferenceMinutes("boost"), 0);
  EXPECT_EQ(TargetTime::GetDifferenceSecond("boost"), -55);
  EXPECT_FALSE(log.Contains("This Key have not Data."));
}

TEST_F(TargetTimeTest, AMissingKeyGivesZero) {
  EXPECT_EQ(TargetTime::GetDifferenceHours("none"), 0);
  EXPECT_TRUE(log.lines().empty()) << "hours take a missing key quietly";
  EXPECT_EQ(TargetTime::GetDifferenceMinutes("none"), 0);
  EXPECT_EQ(TargetTime::GetDifferenceSecond("none"), 0);
  // One line comes from the minutes call and one from the seconds call; the hours call adds none.
  EXPECT_EQ(log.CountContaining("none This Key have not Data."), 2u);
  EXPECT_TRUE(log.Contains("none This Key have not Data.", LogSeverity::Error));
}

TEST_F(TargetTimeTest, AStampThatDoesNotParseIsTreatedAsAbsent) {
  store.SetString("bad", "yesterday");
  // An integer under the key takes the same path as unreadable text: the result is 0 and an error
  // is logged.
  store.SetInt("wrongKind", 5);
  EXPECT_EQ(TargetTime::GetDifferenceHours("bad"), 0);
  EXPECT_EQ(TargetTime::GetDifferenceMinutes("wrongKind"), 0);
  EXPECT_TRUE(log.Contains("bad does not hold a date and time", LogSeverity::Error));
  EXPECT_TRUE(log.Contains("wrongKind does not hold a date and time", LogSeverity::Error));
}

TEST_F(TargetTimeTest, AnotherCultureRoundTripsAndOldStampsStillRead) {
  TargetTime::SetTime("american");  // en-US text
  {
    // The culture holds only inside this block. The first stamp was written outside it in the
    // American form, so both forms are read under the German culture.
    ScopedCulture german("de-DE");
    TargetTime::SetTime("german", 0, 2, 5);
    EXPECT_EQ(store.GetString("german"), "18.12.2023 08:29:05");
    EXPECT_EQ(TargetTime::GetDifferenceMinutes("german"), 2);
    EXPECT_EQ(TargetTime::GetDifferenceSecond("german"), 5);
    NowIs(TimeSpan::FromHMS(5, 0, 0));
    // The German stamp lies 2:05 after the start, so 5:00:00 less 0:02:05 is 4:57:55, which gives
    // 4 whole hours.
    EXPECT_EQ(TargetTime::GetDifferenceHours("german"), 4);
    EXPECT_EQ(TargetTime::GetDifferenceHours("american"), 5) << "a stamp from before the change of culture";
  }
}

TEST_F(TargetTimeTest, NowAdvancesWithTheWorldsSimulatedTime) {
  World world;
  TargetTime::SetTime("OffLineGameEarnig");
  // Ticks of exactly one second add up without float error, so 3600 of them reach the full hour;
  // falling short by a fraction would give 0.
  for (int i = 0; i < 3600; ++i) world.Tick(1.0f);
  EXPECT_EQ(TargetTime::GetDifferenceHours("OffLineGameEarnig"), 1);
}

}  // namespace
