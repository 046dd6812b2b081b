/*
 * Writes moments of the device clock into the preference store as text and turns them back into
 * spans. The difference methods get their stamp from Read, and a missing or unreadable one becomes
 * 0. Hours count from the stamp to now, while minutes and seconds count from now to the stamp, so
 * their signs are opposite.
 */
#include "core/TargetTime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/Log.h"
#include "platform/Prefs.h"

namespace paddock {

using platform::Clock;
using platform::Culture;
using platform::DateTime;
using platform::Debug;
using platform::Prefs;

void TargetTime::SetTime(std::string_view key) {
  Prefs().SetString(key, Clock::Now().ToString());
  Debug::Log("<color=yellow>" + std::string(key) + " set</color>");
}

void TargetTime::SetTime(std::string_view key, int TargetHores, int TargetMinut, int TargetSecond) {
  const DateTime moment = Clock::Now().AddHours(TargetHores).AddMinutes(TargetMinut).AddSeconds(TargetSecond);
  Prefs().SetString(key, moment.ToString());
}

std::optional<DateTime> TargetTime::Read(std::string_view key) {
  const platform::PrefValue* value = Prefs().Find(key);
  if (!value) return std::nullopt;
  const std::string* text = std::get_if<std::string>(value);
  if (text) {
    // Day and month can trade places between cultures, so the device's own form must be tried
    // before en-US.
    if (auto moment = DateTime::Parse(*text, Culture::Current())) return moment;
    if (auto moment = DateTime::Parse(*text, Culture::EnUS())) return moment;
  }
  // A stamp from a device whose form changed since it was written, or a damaged save.
  Debug::LogError(std::string(key) + " does not hold a date and time (\"" + (text ? platform::Printable(*text) : "") +
                  "\"); it is treated as absent");
  return std::nullopt;
}

int TargetTime::GetDifferenceHours(std::string_view key) {
  if (!Prefs().HasKey(key)) return 0;
  auto stamp = Read(key);
  if (!stamp) return 0;
  const double hours = (Clock::Now() - *stamp).TotalHours();
  // Ten thousand years of hours fit in 32 bits; the clamp only documents that.
  return static_cast<int>(std::clamp(std::trunc(hours), -2147483648.0, 2147483647.0));
}

std::optional<platform::TimeSpan> TargetTime::AheadOfNow(std::string_view key) {
  // Read returns nothing for a missing key without logging, so the absence is reported here.
  if (!Prefs().HasKey(key)) {
    Debug::LogError(std::string(key) + " This Key have not Data.");
    return std::nullopt;
  }
  auto stamp = Read(key);
  if (!stamp) return std::nullopt;
  return *stamp - Clock::Now();
}

// This is a component, not a total: a stamp 1 h 5 min 30 s ahead gives 5.
int TargetTime::GetDifferenceMinutes(std::string_view key) {
  auto span = AheadOfNow(key);
  return span ? span->Minutes() : 0;
}

int TargetTime::GetDifferenceSecond(std::string_view key) {
  auto span = AheadOfNow(key);
  return span ? span->Seconds() : 0;
}

}  // namespace paddock
