// Local date and time, the device's culture (date-and-time text and number text) and an
// injectable clock.
//
// DateTime is a wall-clock moment with no time zone, as the phones' local DateTime: two
// moments subtract to the difference of their wall-clock readings. It keeps microseconds so
// that "now" can carry a fraction of a second; the culture's text keeps whole seconds only.
//
// Nothing here depends on the process locale: digits are read and written with
// std::from_chars / std::to_chars and the culture's own separators.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A signed span of time in microseconds. The components follow the phones' TimeSpan: they
// truncate towards zero, so a span of -1 h 30 min has Hours() -1 and Minutes() -30.
class TimeSpan {
 public:
  static constexpr int64_t kPerSecond = 1'000'000;
  static constexpr int64_t kPerMinute = 60 * kPerSecond;
  static constexpr int64_t kPerHour = 60 * kPerMinute;
  static constexpr int64_t kPerDay = 24 * kPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t micros) : micros_(micros) {}
  static constexpr TimeSpan FromSeconds(double s) { return TimeSpan(static_cast<int64_t>(s * kPerSecond)); }
  static constexpr TimeSpan FromHMS(int64_t h, int64_t m, int64_t s) {
    return TimeSpan(h * kPerHour + m * kPerMinute + s * kPerSecond);
  }

  constexpr int64_t micros() const { return micros_; }
  constexpr double TotalHours() const { return static_cast<double>(micros_) / kPerHour; }
  constexpr double TotalMinutes() const { return static_cast<double>(micros_) / kPerMinute; }
  constexpr double TotalSeconds() const { return static_cast<double>(micros_) / kPerSecond; }
  constexpr int Days() const { return static_cast<int>(micros_ / kPerDay); }
  constexpr int Hours() const { return static_cast<int>((micros_ / kPerHour) % 24); }
  constexpr int Minutes() const { return static_cast<int>((micros_ / kPerMinute) % 60); }
  constexpr int Seconds() const { return static_cast<int>((micros_ / kPerSecond) % 60); }

  constexpr auto operator<=>(const TimeSpan&) const = default;
  constexpr TimeSpan operator-() const { return TimeSpan(-micros_); }
  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(micros_ + o.micros_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(micros_ - o.micros_); }

 private:
  int64_t micros_ = 0;
};

class Culture;

class DateTime {
 public:
  static constexpr int kMinYear = 1;
  static constexpr int kMaxYear = 9999;

  // 1 January of year 1, 00:00:00.
  constexpr DateTime() = default;
  // Nothing when a field is out of range (month 13, 30 February, hour 24, ...).
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                           int microsecond = 0);
  static constexpr DateTime FromMicros(int64_t micros) { return DateTime(micros); }

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(TimeOfDay() / TimeSpan::kPerHour); }
  int Minute() const { return static_cast<int>(TimeOfDay() / TimeSpan::kPerMinute % 60); }
  int Second() const { return static_cast<int>(TimeOfDay() / TimeSpan::kPerSecond % 60); }
  int Microsecond() const { return static_cast<int>(TimeOfDay() % TimeSpan::kPerSecond); }
  constexpr int64_t micros() const { return micros_; }

  // Arithmetic clamps at the ends of the calendar instead of wrapping.
  DateTime Add(TimeSpan span) const;
  DateTime AddHours(int64_t hours) const { return Add(TimeSpan(hours * TimeSpan::kPerHour)); }
  DateTime AddMinutes(int64_t minutes) const { return Add(TimeSpan(minutes * TimeSpan::kPerMinute)); }
  DateTime AddSeconds(int64_t seconds) const { return Add(TimeSpan(seconds * TimeSpan::kPerSecond)); }
  DateTime TruncatedToSecond() const { return DateTime(micros_ - micros_ % TimeSpan::kPerSecond); }

  constexpr auto operator<=>(const DateTime&) const = default;
  TimeSpan operator-(DateTime o) const { return TimeSpan(micros_ - o.micros_); }

  // The culture's general date-and-time text (short date, a blank, long time).
  std::string ToString(const Culture& culture) const;
  std::string ToString() const;  // in the current culture
  // Reads the text ToString writes; nothing when it does not match the culture's form.
  static std::optional<DateTime> Parse(std::string_view text, const Culture& culture);
  static std::optional<DateTime> Parse(std::string_view text);  // in the current culture

 private:
  constexpr explicit DateTime(int64_t micros) : micros_(micros) {}
  int64_t TimeOfDay() const { return micros_ % TimeSpan::kPerDay; }

  int64_t micros_ = 0;  // since 0001-01-01 00:00:00
};

// How one culture writes dates, times and numbers. Patterns use the phones' letters:
// d dd M MM yyyy h hh H HH mm ss tt; any other character is written as it stands.
class Culture {
 public:
  std::string_view name;
  std::string_view datePattern;
  std::string_view timePattern;
  char decimalSeparator = '.';
  std::string_view am;
  std::string_view pm;

  // The culture of this device: set by SetCurrent, else from PADDOCK_CULTURE, LC_ALL,
  // LC_TIME or LANG (for example "de_DE.UTF-8"), else en-US.
  static const Culture& Current();
  // False, and nothing changes, for a culture not in the table.
  static bool SetCurrent(std::string_view name);
  static void ResetCurrent();  // back to the environment's choice
  static const Culture* Find(std::string_view name);
  static const Culture& EnUS();

  // The general form with up to `digits` significant digits (0, 1.25, 3.5, 1E+15).
  std::string FormatNumber(double value, int digits = 15) const;
  // Reads what FormatNumber writes. A "." is accepted as well as the culture's separator, so
  // a save written under another culture still reads back; group separators never occur.
  std::optional<double> ParseNumber(std::string_view text) const;
};

// Keeps a culture current for as long as it lives (tests).
class ScopedCulture {
 public:
  explicit ScopedCulture(std::string_view name);
  ~ScopedCulture();
  ScopedCulture(const ScopedCulture&) = delete;
  ScopedCulture& operator=(const ScopedCulture&) = delete;

 private:
  const Culture* previous_;
};

// The device's local clock. Pinned with SetStart, now = start + the current world's
// simulated time, so runs and tests are repeatable.
class Clock {
 public:
  static DateTime Now();
  static DateTime RealNow();
  static void SetStart(DateTime start);
  static void UseRealClock();
  static bool pinned();
};

// Pins the clock for as long as it lives (tests).
class ScopedClock {
 public:
  explicit ScopedClock(DateTime start) { Clock::SetStart(start); }
  ~ScopedClock() { Clock::UseRealClock(); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
