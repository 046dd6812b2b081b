// Time stamps in the preference store: a local moment of the device's clock, written as the
// culture's general date-and-time text to the whole second, and the time from it to now.
#pragma once

#include <optional>
#include <string_view>

#include "platform/DateTime.h"

namespace paddock {

class TargetTime {
 public:
  // Stores now under `key` and logs that it did.
  static void SetTime(std::string_view key);
  // Stores now + TargetHores h + TargetMinut min + TargetSecond s; negative values move back.
  static void SetTime(std::string_view key, int TargetHores, int TargetMinut, int TargetSecond);
  // Whole hours from the stored moment to now, truncated towards zero; 0 for a missing key.
  static int GetDifferenceHours(std::string_view key);
  // The minutes and seconds components (-59..59) of the span from now to the stored moment;
  // a missing key is logged as an error and gives 0.
  static int GetDifferenceMinutes(std::string_view key);
  static int GetDifferenceSecond(std::string_view key);

  // The stored moment, or nothing when the key is missing or its text is not a date and
  // time (logged). Read in the device's form, then in the en-US one, so a stamp survives a
  // change of culture between two runs.
  static std::optional<platform::DateTime> Read(std::string_view key);

 private:
  static std::optional<platform::TimeSpan> AheadOfNow(std::string_view key);
};

}  // namespace paddock
