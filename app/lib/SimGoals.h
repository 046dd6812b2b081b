// The balance goals a run of the simulator is judged by: what a returning player meets over
// weeks of short sessions (something to buy at once, a steady pace, nothing that runs dry or
// stops growing), and the early-game targets of a greedy first day.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/lib/AutoPlayer.h"
#include "app/lib/Sim.h"
#include "app/lib/SimChart.h"

namespace paddock::app {

// One goal as one run met it.
struct GoalFigure {
  std::string goal;
  bool passed = false;
  std::string figure;  // what the run did, in words and numbers
};

// The casual goals, each over the run's length (at most thirty days; the payment ceiling at
// most ninety).
std::vector<GoalFigure> CasualGoals(const SimResult& run);
// "Early game": every greedy target of the first eight hours that the run decides.
GoalFigure EarlyGame(const SimResult& greedy);
// Each greedy target as a goal of its own.
std::vector<GoalFigure> GreedyTargets(const SimResult& greedy);

// Day by day: purchases per minute played, and the median and longest play between two
// purchases (a gap counts on the day of the purchase that ends it).
std::vector<DayFigures> DailyFigures(const SimResult& run);
// The kinds of milestone that count as something new.
const std::vector<std::string>& NewThingKinds();

// The played seconds at calendar time `t`: the time the game was open up to then.
double PlayedAt(const SimResult& run, double t);

struct SeedGoals {
  uint64_t seed = 0;
  std::vector<GoalFigure> goals;
};

// The goals of several seeds side by side, one row per goal, as a Markdown table; and the
// same as CSV (goal,seed,passed,figure), one line per goal and seed.
std::string GoalsTable(const std::vector<SeedGoals>& seeds);
bool WriteGoalsCsv(const std::vector<SeedGoals>& seeds, const std::string& path);
// Reads what WriteGoalsCsv wrote; false when the file is missing or malformed.
bool ReadGoalsCsv(const std::string& path, std::vector<SeedGoals>& seeds);
bool AllPassed(const std::vector<SeedGoals>& seeds);

}  // namespace paddock::app
