/*
 * Turns microsecond counts into calendar fields and text and back, chooses the culture that shapes
 * the text, and supplies the current time. Dates pass through day numbers: FromParts checks the
 * fields and DaysFromCivil counts the days, while CivilFromDays recovers year, month and day.
 * ToString and Parse walk the same culture patterns, so a change to one usually needs its match in
 * the other. The culture override and the pinned clock are process-wide state, shared by all
 * callers and changed through Culture, ScopedCulture and Clock.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/World.h"

namespace platform {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the end of the year before, so the leap day comes last in the
  // shifted year and does not disturb the month lengths.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are moved down first: -1 becomes -400 and
  // falls in era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The day of the year counts from 1 March as 0; 1 April gives (153 * 1 + 2) / 5 = 31. For 1
  // January 1970 the shifted year is 1969 and this is 306, and the final sum comes to 0.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// The inverse of DaysFromCivil, through the same eras of 146097 days and years that start in
// March. Day 0 gives era 4, year 369 of the era, day 306 and shifted month 10, which is 1 January
// 1970.
constexpr Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The leap days are taken out before dividing by 365, so the last days of an era do not spill
  // into a year 400: day 146096 becomes 145999 and gives 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

constexpr int64_t kEpochDays = DaysFromCivil(1, 1, 1);
// The last microsecond of 31 December 9999, one before year 10000 would begin.
constexpr int64_t kMaxMicros = (DaysFromCivil(10000, 1, 1) - kEpochDays) * TimeSpan::kPerDay - 1;

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table. FromParts tests the month first and
// relies on short-circuiting to keep a bad one out of here.
constexpr int DaysInMonth(int y, int m) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// EnUS() returns the first entry, so en-US has to stay at the front. An empty marker goes with a
// 24-hour pattern that has no 't'. The entries last as long as the program, so pointers to them
// can be kept.
constexpr std::array<Culture, 5> kCultures{{
    {"en-US", "M/d/yyyy", "h:mm:ss tt", '.', "AM", "PM"},
    {"en-GB", "dd/MM/yyyy", "HH:mm:ss", '.', "am", "pm"},
    {"de-DE", "dd.MM.yyyy", "HH:mm:ss", ',', "", ""},
    {"fr-FR", "dd/MM/yyyy", "HH:mm:ss", ',', "", ""},
    {"ja-JP", "yyyy/MM/dd", "H:mm:ss", '.', "午前", "午後"},
}};

// Null means that no culture was set and the environment decides.
const Culture* gOverride = nullptr;
bool gPinned = false;
DateTime gStart;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "de_DE.UTF-8" or "de-DE" -> the table entry; "C", "POSIX" and the unknown give nothing.
const Culture* FromLocaleName(std::string_view env) {
  // A missing mark gives npos, the largest value, so the smaller position is the first mark
  // present, or the whole name is kept. "de_DE@euro" becomes "de_DE" here and "de-DE" below.
  env = env.substr(0, std::min(env.find('.'), env.find('@')));
  std::string name(env);
  std::replace(name.begin(), name.end(), '_', '-');
  return Culture::Find(name);
}

const Culture& EnvironmentCulture() {
  // The variables are read once, at the first call; changing them later has no effect. An unknown
  // name ends the search too: LC_ALL=C gives en-US even when LANG names German.
  static const Culture* chosen = [] {
    for (const char* var : {"PADDOCK_CULTURE", "LC_ALL", "LC_TIME", "LANG"}) {
      const char* v = std::getenv(var);
      // A variable set to empty text counts as unset.
      if (!v || !*v) continue;
      // The first variable that is set decides, as the C library does for LC_ALL.
      const Culture* c = FromLocaleName(v);
      return c ? c : &Culture::EnUS();
    }
    return &Culture::EnUS();
  }();
  return *chosen;
}

// The width is a minimum: 7 at width 2 gives "07", while 2024 at width 1 is written in full.
void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  for (int n = static_cast<int>(r.ptr - buf); n < width; ++n) out.push_back('0');
  out.append(buf, r.ptr);
}

// Reads between minDigits and maxDigits digits.
bool ReadNumber(std::string_view text, size_t& pos, int minDigits, int maxDigits, int& out) {
  size_t end = pos;
  while (end < text.size() && end - pos < static_cast<size_t>(maxDigits) && text[end] >= '0' && text[end] <= '9') ++end;
  // On failure neither pos nor out has changed. Digits beyond the maximum stay in the text for the
  // next pattern part: with a limit of 2, "123" reads as 12 and leaves the 3.
  if (end - pos < static_cast<size_t>(minDigits)) return false;
  std::from_chars(text.data() + pos, text.data() + end, out);
  pos = end;
  return true;
}

bool StartsWithIgnoreCase(std::string_view text, size_t pos, std::string_view word) {
  // An empty word matches nothing, so a culture without markers cannot match here. The subtraction
  // is unsigned and needs pos to be no larger than the text size.
  return !word.empty() && text.size() - pos >= word.size() && EqualsIgnoreCase(text.substr(pos, word.size()), word);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int microsecond) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || microsecond < 0 ||
      microsecond >= TimeSpan::kPerSecond)
    return std::nullopt;
  // Shifts the count from 1970 to 1 January of year 1, where micros_ is 0.
  const int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
  return DateTime(days * TimeSpan::kPerDay + hour * TimeSpan::kPerHour + minute * TimeSpan::kPerMinute +
                  second * TimeSpan::kPerSecond + microsecond);
}

int DateTime::Year() const { return CivilFromDays(micros_ / TimeSpan::kPerDay + kEpochDays).year; }
int DateTime::Month() const { return CivilFromDays(micros_ / TimeSpan::kPerDay + kEpochDays).month; }
int DateTime::Day() const { return CivilFromDays(micros_ / TimeSpan::kPerDay + kEpochDays).day; }

DateTime DateTime::Add(TimeSpan span) const {
  const int64_t d = span.micros();
  // Comparing with the room left, not with the sum, keeps the addition from overflowing. An hour
  // added at 23:30 on 31 December 9999 gives the last microsecond of that day.
  if (d > 0 && micros_ > kMaxMicros - d) return DateTime(kMaxMicros);
  if (d < 0 && micros_ < -d) return DateTime(0);
  return DateTime(micros_ + d);
}

std::string DateTime::ToString() const { return ToString(Culture::Current()); }

std::string DateTime::ToString(const Culture& culture) const {
  const Civil date = CivilFromDays(micros_ / TimeSpan::kPerDay + kEpochDays);
  const int hour = Hour();
  std::string out;
  auto write = [&](std::string_view pattern) {
    for (size_t i = 0; i < pattern.size();) {
      const char c = pattern[i];
      // A run of equal letters is one field, and its length is the least number of digits: in May,
      // "M" writes 5 and "MM" writes 05.
      size_t n = 1;
      while (i + n < pattern.size() && pattern[i + n] == c) ++n;
      const int width = static_cast<int>(n);
      switch (c) {
        case 'd':
          AppendNumber(out, date.day, width);
          break;
        case 'M':
          AppendNumber(out, date.month, width);
          break;
        case 'y':
          AppendNumber(out, date.year, width);
          break;
        case 'H':
          AppendNumber(out, hour, width);
          break;
        case 'h':
          // Hours 0 and 12 both show as 12, and 13 shows as 1.
          AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, width);
          break;
        case 'm':
          AppendNumber(out, Minute(), width);
          break;
        case 's':
          AppendNumber(out, Second(), width);
          break;
        case 't':
          // The whole marker is written, however long the run of 't' is.
          out.append(hour < 12 ? culture.am : culture.pm);
          break;
        default:
          out.append(n, c);
          break;
      }
      i += n;
    }
  };
  write(culture.datePattern);
  out.push_back(' ');
  write(culture.timePattern);
  return out;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) { return Parse(text, Culture::Current()); }

std::optional<DateTime> DateTime::Parse(std::string_view text, const Culture& culture) {
  text = Trim(text);
  // The date fields and the hour start at -1, which FromParts rejects if the pattern does not fill
  // them. Minutes and seconds start at 0.
  int year = -1, month = -1, day = -1, hour = -1, minute = 0, second = 0;
  int meridiem = -1;  // 0 AM, 1 PM, -1 none
  bool twelveHour = false;
  size_t pos = 0;
  auto read = [&](std::string_view pattern) {
    for (size_t i = 0; i < pattern.size();) {
      const char c = pattern[i];
      size_t n = 1;
      while (i + n < pattern.size() && pattern[i + n] == c) ++n;
      i += n;
      bool ok = true;
      switch (c) {
        case 'd':
          // The run length does not matter when reading, so a leading zero is optional: en-US
          // takes both 5/7/2024 and 05/07/2024.
          ok = ReadNumber(text, pos, 1, 2, day);
          break;
        case 'M':
          ok = ReadNumber(text, pos, 1, 2, month);
          break;
        case 'y':
          // The year needs exactly four digits, as ToString pads it, so two-digit years are
          // refused.
          ok = ReadNumber(text, pos, 4, 4, year);
          break;
        case 'H':
          ok = ReadNumber(text, pos, 1, 2, hour);
          break;
        case 'h':
          ok = ReadNumber(text, pos, 1, 2, hour);
          twelveHour = true;
          break;
        case 'm':
          ok = ReadNumber(text, pos, 1, 2, minute);
          break;
        case 's':
          ok = ReadNumber(text, pos, 1, 2, second);
          break;
        case 't':
          if (StartsWithIgnoreCase(text, pos, culture.am))
            meridiem = 0, pos += culture.am.size();
          else if (StartsWithIgnoreCase(text, pos, culture.pm))
            meridiem = 1, pos += culture.pm.size();
          else
            ok = false;
          break;
        case ' ':
          // One blank in the pattern accepts one or more blank characters, tabs included.
          ok = pos < text.size() && IsSpace(text[pos]);
          while (pos < text.size() && IsSpace(text[pos])) ++pos;
          break;
        default:
          for (size_t k = 0; k < n && ok; ++k, ++pos) ok = pos < text.size() && text[pos] == c;
          break;
      }
      if (!ok) return false;
    }
    return true;
  };
  // The three reads share pos and have to run in this order. Text left over after the time makes
  // the whole parse fail.
  if (!read(culture.datePattern) || !read(" ") || !read(culture.timePattern) || pos != text.size()) return std::nullopt;
  if (twelveHour) {
    if (hour < 1 || hour > 12 || meridiem < 0) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    hour = hour % 12 + (meridiem == 1 ? 12 : 0);
  }
  return FromParts(year, month, day, hour, minute, second);
}

const Culture& Culture::EnUS() { return kCultures[0]; }

const Culture* Culture::Find(std::string_view name) {
  for (const Culture& c : kCultures)
    if (EqualsIgnoreCase(c.name, name)) return &c;
  return nullptr;
}

const Culture& Culture::Current() { return gOverride ? *gOverride : EnvironmentCulture(); }

bool Culture::SetCurrent(std::string_view name) {
  const Culture* c = Find(name);
  if (!c) return false;
  gOverride = c;
  return true;
}

void Culture::ResetCurrent() { gOverride = nullptr; }

std::string Culture::FormatNumber(double value, int digits) const {
  char buf[64];
  // Seventeen significant digits are enough to bring any finite double back exactly, and at that
  // limit the text fits the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, std::clamp(digits, 1, 17));
  std::string out(buf, r.ptr);
  // The result of to_chars uses '.' and 'e' whatever the locale: under de-DE 1.25 becomes "1,25",
  // and 1e+15 becomes "1E+15".
  for (char& c : out) {
    if (c == '.')
      c = decimalSeparator;
    else if (c == 'e')
      c = 'E';
  }
  return out;
}

std::optional<double> Culture::ParseNumber(std::string_view text) const {
  text = Trim(text);
  // std::from_chars does not take a leading plus sign, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The length limit is the buffer size, so the copy below cannot run past its end.
  if (text.empty() || text.size() > 64) return std::nullopt;
  char buf[64];
  for (size_t i = 0; i < text.size(); ++i) buf[i] = text[i] == decimalSeparator ? '.' : text[i];
  double value = 0;
  auto r = std::from_chars(buf, buf + text.size(), value, std::chars_format::general);
  // The number has to use up the text: "12abc" stops early and gives nothing, and so does a value
  // out of range.
  if (r.ec != std::errc() || r.ptr != buf + text.size()) return std::nullopt;
  return value;
}

// The old override is saved before SetCurrent replaces it. It may be null, which hands the choice
// back to the environment on destruction. Nested scopes must end in reverse order to restore
// properly, and an unknown name leaves the current culture in place.
ScopedCulture::ScopedCulture(std::string_view name) : previous_(gOverride) {
  [[maybe_unused]] bool known = Culture::SetCurrent(name);
}

ScopedCulture::~ScopedCulture() { gOverride = previous_; }

DateTime Clock::RealNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // A leap second reads as the second before it.
  auto now = DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                 std::min(local.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000));
  return now.value_or(DateTime());
}

DateTime Clock::Now() {
  if (!gPinned) return RealNow();
  const World* world = World::CurrentOrNull();
  // Without a current world no time has passed, so a pinned clock reads its start. Rounding below
  // keeps a value a hair under a whole microsecond from losing one.
  const double elapsed = world ? world->time() : 0.0;
  return gStart.Add(TimeSpan(std::llround(elapsed * TimeSpan::kPerSecond)));
}

void Clock::SetStart(DateTime start) {
  gStart = start;
  gPinned = true;
}

// The start time is kept but not read until SetStart replaces it and pins the clock again.
void Clock::UseRealClock() { gPinned = false; }
bool Clock::pinned() { return gPinned; }

}  // namespace platform
