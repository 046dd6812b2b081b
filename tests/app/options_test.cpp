// The command line's numbers: what a run's length may be.
#include "app/lib/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paddock::app {
namespace {

// Each case is a whole command line and whether ParseOptions should take it. Both modes with
// --seconds are covered, as well as sim with --hours.
TEST(RunLength, OnlyFiniteLengthsUpToAYearAreTaken) {
  struct Case {
    std::vector<std::string> args;
    bool taken;
  };
  // The limits are 365 days: 365 * 24 = 8760 hours, times 3600 = 31536000 seconds. The limit
  // itself is taken and one more is refused. Zero differs between the two: 0 seconds is a valid
  // run, 0 hours is not.
  const Case cases[] = {
      {{"--headless", "--seconds", "0"}, true},
      {{"--headless", "--seconds", "900"}, true},
      {{"--headless", "--seconds", "31536000"}, true},
      {{"--headless", "--seconds", "31536001"}, false},
      {{"--headless", "--seconds", "nan"}, false},
      {{"--headless", "--seconds", "-nan"}, false},
      {{"--headless", "--seconds", "inf"}, false},
      {{"--headless", "--seconds", "1e19"}, false},
      {{"--headless", "--seconds", "1e30"}, false},
      {{"--headless", "--seconds", "-1"}, false},
      {{"--screenshot", "out.png", "--seconds", "inf"}, false},
      {{"sim", "--hours", "8"}, true},
      {{"sim", "--hours", "8760"}, true},
      {{"sim", "--hours", "8761"}, false},
      {{"sim", "--hours", "inf"}, false},
      {{"sim", "--hours", "nan"}, false},
      {{"sim", "--hours", "1e30"}, false},
      {{"sim", "--hours", "0"}, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::string error;
    auto o = ParseOptions(c.args, error);
    EXPECT_EQ(o.has_value(), c.taken) << error;
    // Even a refusal for nan, a negative or zero hours has to name the upper limit.
    if (!c.taken) {
      EXPECT_NE(error.find("(a year)"), std::string::npos) << "the message says the limit: " << error;
    }
  }
}

// Looks for the plain digits, so a limit written with separators would fail.
TEST(RunLength, TheHelpGivesTheLimits) {
  const std::string help = HelpText();
  EXPECT_NE(help.find("31536000"), std::string::npos);
  EXPECT_NE(help.find("8760"), std::string::npos);
}

}  // namespace
}  // namespace paddock::app
