/*
 * Checks dates, time spans, culture-dependent text and the clock. Dates are built from parts,
 * written in a culture's format and parsed back, and text in the wrong form has to be refused
 * instead of guessed at. Numbers make the same round trip under each culture's decimal sign. The
 * last tests change the current culture and the clock, which are shared by the whole process, so
 * scoped helpers or an explicit reset set them up.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/World.h"

using namespace platform;

namespace {

// The parts must form a real date, because the result is unwrapped at once. The last argument is
// in microseconds.
DateTime At(int y, int mo, int d, int h, int mi, int s, int us = 0) {
  return DateTime::FromParts(y, mo, d, h, mi, s, us).value();
}

struct FormCase {
  const char* culture;
  DateTime moment;
  const char* text;
};

TEST(DateTimeTest, EachCultureWritesItsGeneralFormAndReadsItBack) {
  // The en-US rows cover the turns of the 12-hour clock: hour 0 is written as 12 AM and hour 12 as
  // 12 PM.
  const FormCase cases[] = {
      {"en-US", At(2023, 12, 18, 8, 27, 0), "12/18/2023 8:27:00 AM"},
      {"en-US", At(2024, 1, 5, 0, 5, 9), "1/5/2024 12:05:09 AM"},
      {"en-US", At(2024, 1, 5, 12, 0, 0), "1/5/2024 12:00:00 PM"},
      {"en-US", At(2024, 2, 29, 23, 59, 59), "2/29/2024 11:59:59 PM"},
      {"en-GB", At(2023, 12, 18, 8, 27, 0), "18/12/2023 08:27:00"},
      {"de-DE", At(2024, 1, 5, 17, 3, 4), "05.01.2024 17:03:04"},
      {"fr-FR", At(2024, 1, 5, 17, 3, 4), "05/01/2024 17:03:04"},
      {"ja-JP", At(2024, 1, 5, 7, 3, 4), "2024/01/05 7:03:04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Culture& culture = *Culture::Find(c.culture);
    EXPECT_EQ(c.moment.ToString(culture), c.text);
    // The round trip can be exact because no case has a fraction of a second.
    EXPECT_EQ(DateTime::Parse(c.text, culture), c.moment);
  }
}

TEST(DateTimeTest, TextKeepsWholeSecondsOnly) {
  // The extra 0.9 s is cut off, not rounded up, in both the text and TruncatedToSecond().
  const DateTime moment = At(2023, 12, 18, 8, 27, 0, 900'000);
  EXPECT_EQ(moment.ToString(Culture::EnUS()), "12/18/2023 8:27:00 AM");
  EXPECT_EQ(moment.TruncatedToSecond(), At(2023, 12, 18, 8, 27, 0));
}

TEST(DateTimeTest, RefusesTextThatIsNotADateAndTime) {
  const char* bad[] = {"",
                       "garbage",
                       "13/18/2023 8:27:00 AM",   // month 13
                       "2/30/2023 8:27:00 AM",    // no 30 February
                       "12/18/2023 13:27:00 PM",  // no hour 13 on a 12-hour clock
                       "12/18/2023 8:27:00",      // no AM or PM
                       "12/18/2023 8:27:00 AM x",
                       "18.12.2023 08:27:00",  // another culture's form
                       "12/18/23 8:27:00 AM"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DateTime::Parse(text, Culture::EnUS()));
  }
  // Spaces around the text and a lower-case "am" are accepted.
  EXPECT_TRUE(DateTime::Parse("  12/18/2023 8:27:00 am ", Culture::EnUS()));
}

TEST(DateTimeTest, ArithmeticCrossesDaysMonthsAndYears) {
  const DateTime moment = At(2023, 12, 31, 23, 30, 0);
  EXPECT_EQ(moment.AddMinutes(45), At(2024, 1, 1, 0, 15, 0));
  // Going back 365 days lands on the same date a year earlier, since no 29 February lies between.
  EXPECT_EQ(moment.AddHours(-24 * 365), At(2022, 12, 31, 23, 30, 0));
  EXPECT_EQ(At(2024, 3, 1, 0, 0, 0).AddSeconds(-1), At(2024, 2, 29, 23, 59, 59));
  const TimeSpan span = At(2024, 1, 1, 1, 30, 0) - moment;
  EXPECT_EQ(span.Hours(), 2);
  EXPECT_EQ(span.Minutes(), 0);
  EXPECT_DOUBLE_EQ(span.TotalHours(), 2.0);
}

TEST(DateTimeTest, SpanComponentsTruncateTowardsZero) {
  // Every component carries the sign. The total is about -1.504 hours, and truncation gives -1
  // where rounding down would give -2.
  const TimeSpan back = -TimeSpan::FromHMS(1, 30, 15);
  EXPECT_EQ(back.Hours(), -1);
  EXPECT_EQ(back.Minutes(), -30);
  EXPECT_EQ(back.Seconds(), -15);
  EXPECT_EQ(static_cast<int>(back.TotalHours()), -1);
}

TEST(NumberTextTest, FormatsAndReadsInTheCultureWhateverTheProcessLocale) {
  struct Case {
    const char* culture;
    double value;
    const char* text;
  } cases[] = {
      {"en-US", 0, "0"},           {"en-US", 1.25, "1.25"}, {"en-US", 3.5, "3.5"},
      {"en-US", 0.1 + 0.2, "0.3"}, {"en-US", -2, "-2"},     {"en-US", 1e15, "1E+15"},
      {"de-DE", 1.25, "1,25"},     {"de-DE", 4.75, "4,75"}, {"fr-FR", 123456.5, "123456,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Culture& culture = *Culture::Find(c.culture);
    EXPECT_EQ(culture.FormatNumber(c.value), c.text);
    // 15 digits: a value reads back to within its last digit, not always bit for bit.
    EXPECT_NEAR(culture.ParseNumber(c.text).value(), c.value, std::abs(c.value) * 1e-14);
  }
  // A save written with "." still reads under a "," culture, and the reverse is refused.
  EXPECT_DOUBLE_EQ(Culture::Find("de-DE")->ParseNumber("1.25").value(), 1.25);
  EXPECT_FALSE(Culture::EnUS().ParseNumber("1,25"));
  EXPECT_FALSE(Culture::EnUS().ParseNumber("abc"));
  EXPECT_FALSE(Culture::EnUS().ParseNumber(""));
}

TEST(CultureTest, UnknownNamesChangeNothing) {
  ScopedCulture german("de-DE");
  EXPECT_EQ(Culture::Current().name, "de-DE");
  // The failed call returns false and leaves the culture set by the scope in place.
  EXPECT_FALSE(Culture::SetCurrent("xx-XX"));
  EXPECT_EQ(Culture::Current().name, "de-DE");
}

TEST(ClockTest, PinnedClockFollowsTheWorldsSimulatedTime) {
  const DateTime start = At(2023, 12, 18, 8, 27, 0);
  ScopedClock clock(start);
  EXPECT_EQ(Clock::Now(), start);
  World world;
  for (int i = 0; i < 30; ++i) world.Tick(0.05f);
  // Thirty ticks of 0.05 s make 1.5 s, or 1.5e6 microseconds. The margin of 100 absorbs float
  // rounding in the summed time.
  EXPECT_NEAR(static_cast<double>((Clock::Now() - start).micros()), 1.5e6, 100);
}

TEST(ClockTest, RealClockIsUsedUnlessPinned) {
  // Reset explicitly, so the result does not depend on whether a clock was pinned earlier in the
  // process.
  Clock::UseRealClock();
  EXPECT_FALSE(Clock::pinned());
  const TimeSpan drift = Clock::Now() - Clock::RealNow();
  EXPECT_LT(std::abs(drift.TotalSeconds()), 1.0);
  EXPECT_GT(Clock::Now().Year(), 2000);
}

}  // namespace
