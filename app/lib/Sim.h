// The economy simulator: plays the shipped content headless with an automatic player as fast
// as the machine allows, watches the game's stored state, and writes what a designer needs
// to judge the pacing: a timeline per simulated minute, one row per milestone, a picture,
// and the longest wait between two purchases (the "wall").
//
// The casual player is played as a series of short sessions: after each, the game is closed
// (the quit notice writes the snapshot and the quit stamp), the clock moves on by the hours
// away, and the game is opened again on the same save, so the welcome-back reward is earned
// the way a returning player earns it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/lib/AutoPlayer.h"
#include "app/lib/Options.h"

namespace paddock::app {

struct SimConfig {
  // Called now and then with the simulated seconds done (a bar of several runs at once).
  std::function<void(double)> onProgress;
  double hours = 8;
  Policy policy = Policy::Greedy;
  uint64_t seed = 1;
  std::string contentDir;
  std::string outDir = "out";
  std::string now;  // the first start, "M/d/yyyy h:mm:ss tt"; empty: a fixed day
  float frameTime = 1.0f / 60.0f;
  double sampleSeconds = 60;  // one timeline row per this much simulated time
  // Casual sessions: played minutes and hours away, each drawn uniformly from the range.
  double sessionMinutesMin = 4, sessionMinutesMax = 12;
  double awayHoursMin = 1, awayHoursMax = 12;
};

struct Milestone {
  double seconds = 0;
  // track_levelup, player_level, track_bought, target_horse, mega_claimed, rating_star
  std::string kind;
  std::string detail;
};

struct TrackSample {
  int level = 0;  // 0 while the track is not owned
  int horses = 0;
  double rating = 0;
};

struct SimSample {
  double seconds = 0;
  int64_t coins = 0;
  double coinsPerSecond = 0;  // coins earned (spending added back) over the last sample period
  int playerLevel = 1;
  int tutorial = 0;
  std::vector<TrackSample> tracks;
};

struct SimResult {
  std::vector<std::string> trackNames;
  std::vector<SimSample> timeline;
  std::vector<Milestone> milestones;
  std::vector<double> purchases;  // simulated seconds of every track level-up and track buy
  std::vector<double> sessionStarts;
  std::vector<double> sessionEnds;        // calendar time each session's game was closed
  double simulatedSeconds = 0;            // calendar time, away hours included
  double playedSeconds = 0;               // time the game was open
  double wallClockSeconds = 0;            // real time the simulation took
  std::optional<double> tutorialDone;     // first time the tutorial reached its last stage
  std::vector<double> awayHours;          // after each casual session
  std::vector<int> welcomeBackHours;      // the hours each welcome-back panel counted
  std::map<std::string, int> errorLines;  // the game's error-severity log lines, counted
  std::vector<double> emptyBoxes;         // gift boxes opened when no mega horse could take a part
  std::optional<double> costCeiling;      // the played track's level-up cost first at the 32-bit ceiling
  std::optional<double> payCeiling;       // an owned track's per-finish payment first at the ceiling
};

// The longest gap between two purchases within [0, until], counting the start and `until`
// as the ends of the first and the last gap: a wait for the first purchase, or after the
// last one, is a wall too.
double LongestWall(const std::vector<double>& purchases, double until);

// One balance target and how the run did against it.
struct BalanceCheck {
  std::string name;
  double targetSeconds = 0;
  std::optional<double> actualSeconds;  // nothing when the run never got there
  bool met = false;
  // A target the run was too short to decide (it ended before the target time).
  bool undecided = false;
};

std::vector<BalanceCheck> CheckBalance(const SimResult& result);

// Runs the simulation; progress (a bar) goes to `progress` when given.
SimResult RunSimulation(const SimConfig& config, std::ostream* progress = nullptr);

bool WriteTimelineCsv(const SimResult& result, const std::string& path);
bool WriteMilestonesCsv(const SimResult& result, const std::string& path);
bool WriteProgressPng(const SimResult& result, const SimConfig& config, const std::string& path);
// The day-by-day picture of the balance goals (runs of two days or more).
bool WriteDaysPng(const SimResult& result, const SimConfig& config, const std::string& path);

// Writes DIR/timeline.csv, DIR/milestones.csv, DIR/progress.png (and DIR/days.png for runs of
// two days or more) of a run; false when one
// could not be written.
bool WriteRunFiles(const SimResult& result, const SimConfig& config);

// `paddock sim --seeds`: one run per seed, side by side in processes of their own (one per
// core), each into DIR/seed-N; a casual run brings a greedy eight-hour run of the same seed
// along for the early game. Prints the goals table, writes DIR/goals.csv; 1 when a goal fails.
int RunSeeds(const SimConfig& config, const std::vector<uint64_t>& seeds);

// `paddock sim`: runs, writes DIR/timeline.csv, DIR/milestones.csv and DIR/progress.png,
// prints a summary whose last line is "wall: N s".
int RunSim(const Options& options);

}  // namespace paddock::app
