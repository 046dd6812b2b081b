/*
 * Checks the short text form of numbers against a table of inputs and expected strings, covering
 * unit limits, rounding, signs and the largest float.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/AbbrevationUtility.h"

using paddock::AbbrevationUtility;

namespace {

TEST(AbbrevationUtilityTest, WorkedValues) {
  // The unit is chosen before rounding: 999999 becomes 999.999 thousand and prints as 1000K, not
  // 1M. B is the largest unit, so 5e12 prints as 5000B.
  struct Case {
    float input;
    const char* text;
  } cases[] = {
      {999, "999"},
      {1000, "1K"},
      {1049, "1K"},
      {1050, "1.1K"},  // 1.05 is stored as 1.04999995: seven digits first, then one decimal
      {1500, "1.5K"},
      {1950, "2K"},
      {25000, "25K"},
      {999999, "1000K"},
      {1000000, "1M"},
      {1234567, "1.2M"},
      {2000000000, "2B"},
      {5000000000000.0f, "5000B"},
      {-1500, "-1.5K"},
      {-1000, "-1K"},
      {-1050, "-1.1K"},
      {0, "0"},
      {-0.0f, "0"},
      {-5, "-5"},
      {12.5f, "12.5"},
      {99.5f, "99.5"},
      {999.9999f, "999.9999"},
      {1000000000, "1B"},
      {123456789.0f, "123.5M"},
      {std::numeric_limits<float>::max(), "340282400000000000000000000000B"},  // FLT_MAX / 1e9 is 3.4028236e29
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AbbrevationUtility::AbbreviateNumber(c.input), c.text);
  }
}

}  // namespace
