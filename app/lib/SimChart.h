// The simulator's pictures, drawn off-screen by the game's own SDL layer (DejaVu text,
// PNG through SDL2_image): the progress chart (coins on a log scale and the player level
// over time, with the milestones marked), and for runs of days the day-by-day chart of
// the balance goals (purchases per minute played, the minutes between purchases, and the
// new things along the time axis).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/ChartCanvas.h"

namespace paddock::app {

using platform::sdl::ChartCanvas;
using Rgb = platform::sdl::ChartRgb;

// One curve or mark of the chart, in data units: seconds and values.
struct ChartPoint {
  double seconds = 0;
  double value = 0;
};

struct ChartMark {
  double seconds = 0;
  int kind = 0;  // index into the input's mark kinds
};

struct ChartInput {
  std::string title;
  double endSeconds = 0;
  std::vector<ChartPoint> coins;        // log scale, left axis
  std::vector<ChartPoint> playerLevel;  // linear scale, right axis
  std::vector<std::string> markKinds;   // legend names, one colour each
  std::vector<ChartMark> marks;
};

// The colours of the curves, for the tests.
inline constexpr Rgb kCoinColour{214, 150, 0};
inline constexpr Rgb kLevelColour{30, 90, 200};
inline constexpr Rgb kRateColour{200, 60, 40};
inline constexpr Rgb kMedianColour{30, 120, 60};
inline constexpr Rgb kLongestColour{120, 60, 170};

std::unique_ptr<ChartCanvas> DrawProgressChart(const ChartInput& input, int width = 1200, int height = 640);

// One day of a long run.
struct DayFigures {
  int day = 1;
  double purchasesPerMinute = 0;  // purchases over the minutes played that day
  double medianGapMinutes = 0;    // play between two purchases
  double longestGapMinutes = 0;
  bool played = false;
};

struct DaysInput {
  std::string title;
  std::vector<DayFigures> days;
  std::vector<std::string> markKinds;  // the kinds of new things
  std::vector<ChartMark> marks;        // new things, in calendar seconds
  double mostPerMinute = 1;            // the goals' lines
  double medianLimit = 3, longestLimit = 10;
};

std::unique_ptr<ChartCanvas> DrawDaysChart(const DaysInput& input, int width = 1200, int height = 760);

}  // namespace paddock::app
