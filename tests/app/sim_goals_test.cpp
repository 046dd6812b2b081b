// The balance goals on small hand-made runs, the seeds list, and several seeds side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/lib/Options.h"
#include "app/lib/SimGoals.h"
#include "platform/Log.h"

namespace paddock::app {
namespace {

// Checks the balance goals in two ways: on a hand-written SimResult whose numbers are known, and
// on results simulated from the shipped content. SteadyRun supplies a run that meets the casual
// goals; the tests bend one thing in a fresh copy and look up the verdict by name through Goal.
// The table, CSV and seed-list tests feed literal input to the report and option code, while the
// side-by-side test runs the built program and compares its files. ShippedBalance calls
// RunSimulation in-process, with logging silenced around each test.
constexpr double kHour = 3600, kDay = 86400;

// Two days of casual play: a ten-minute session every six hours, a purchase every minute
// and a half of it, one new thing a session.
SimResult SteadyRun() {
  // Sessions start at 0, 6 h and so on up to 42 h, eight in all. Each buys at 30, 120, ... 570 s,
  // seven times, so the run holds 56 purchases and 4800 s of play. Purchases are built in time
  // order, and the tests that add some restore that order.
  SimResult r;
  r.simulatedSeconds = 2 * kDay;
  for (double start = 0; start < r.simulatedSeconds; start += 6 * kHour) {
    r.sessionStarts.push_back(start);
    r.sessionEnds.push_back(start + 600);
    r.playedSeconds += 600;
    for (double t = 30; t < 600; t += 90) r.purchases.push_back(start + t);
    r.milestones.push_back({start + 100, "target_horse", "a horse"});
  }
  return r;
}

const GoalFigure& Goal(const std::vector<GoalFigure>& goals, const std::string& name) {
  for (const GoalFigure& g : goals)
    if (g.goal == name) return g;
  // The static fallback keeps the returned reference valid when the name is missing. ADD_FAILURE
  // is what fails the test then: passed is false here, so a caller expecting a failed goal would
  // otherwise be satisfied. A goal that is found is a reference into the caller's vector, which
  // must outlive its use.
  static GoalFigure none{"", false, ""};
  ADD_FAILURE() << "no goal " << name;
  return none;
}

TEST(SimGoals, PlayedTimeLeavesTheHoursAwayOut) {
  SimResult r = SteadyRun();
  EXPECT_DOUBLE_EQ(PlayedAt(r, 300), 300);
  EXPECT_DOUBLE_EQ(PlayedAt(r, 3 * kHour), 600) << "away: the clock of play stands";
  // The first session's 600 s plus 60 s of the second, which starts at 6 h.
  EXPECT_DOUBLE_EQ(PlayedAt(r, 6 * kHour + 60), 660);
}

TEST(SimGoals, EachGoalHoldsOnASteadyRunAndFailsOnItsOwnFault) {
  struct Case {
    const char* what;
    const char* goal;
    // A plain function pointer, so the lambdas below capture nothing and work only on the run
    // passed in.
    void (*spoil)(SimResult&);
  };
  const Case cases[] = {
      {"a session that buys nothing", "No soft-lock",
       [](SimResult& r) {
         std::erase_if(r.purchases, [](double t) { return t >= 6 * kHour && t < 7 * kHour; });
         // With its seven purchases gone, the session is cut to 180 s to keep the wait in played
         // time short: 30 s left after the purchase at 570, these 180 s and 30 s of the third
         // session make 240 s, so the cadence goal still holds.
         r.sessionEnds[1] = 6 * kHour + 180;
       }},
      {"returns that wait three minutes for their first purchase", "No soft-lock",
       [](SimResult& r) {
         // Sessions start at multiples of 6 h, so fmod gives the offset into the session; whole
         // seconds are exact in a double, which makes == reliable. Without offsets 30 and 120 each
         // return first buys at 210 s, and t > kHour spares the opening session.
         std::erase_if(r.purchases, [](double t) {
           return t > kHour && (std::fmod(t, 6 * kHour) == 30 || std::fmod(t, 6 * kHour) == 120);
         });
       }},
      {"a twelve-minute wait in one session", "Steady cadence",
       [](SimResult& r) {
         std::erase_if(r.purchases, [](double t) { return t > 30 && t < 600; });
         r.sessionEnds[0] = 800;
         // Index 1 keeps the list sorted: 30, 750, then 21630 from the next session. The wait is
         // 750 - 30 = 720 s, and the session must last to 800 for this purchase to lie inside it.
         r.purchases.insert(r.purchases.begin() + 1, 750);
       }},
      {"a whole day of slow purchases", "Steady cadence",
       [](SimResult& r) {
         // Two purchases a session remain on the second day, at 30 and 300 s. The first still
         // comes promptly and the played waits are 270 and 330 s, well short of the twelve minutes
         // above, so the fault lies in the day's rate.
         std::erase_if(r.purchases, [](double t) {
           return t > kDay && std::fmod(t, 6 * kHour) != 30 && std::fmod(t, 6 * kHour) != 300;
         });
       }},
      {"a burst of purchases on the second day", "No overheating",
       [](SimResult& r) {
         for (int i = 0; i < 40; ++i) r.purchases.push_back(kDay + 6 * kHour + 200);
         // The forty were appended behind later purchases, so the order has to be restored.
         std::sort(r.purchases.begin(), r.purchases.end());
       }},
      {"a day and a half with nothing new", "Something new",
       [](SimResult& r) { std::erase_if(r.milestones, [](const Milestone& m) { return m.seconds > 6 * kHour; }); }},
      {"a box that found nothing to fill", "Gift boxes", [](SimResult& r) { r.emptyBoxes.push_back(kDay); }},
      {"the played track's cost at the ceiling", "No dead state", [](SimResult& r) { r.costCeiling = 1.5 * kDay; }},
      {"the payment at the ceiling before day 90", "No dead state", [](SimResult& r) { r.payCeiling = 1.5 * kDay; }},
  };
  // The unspoiled run must pass everything first, or a failure below would prove nothing about the
  // spoiling.
  for (const GoalFigure& g : CasualGoals(SteadyRun())) EXPECT_TRUE(g.passed) << g.goal << ": " << g.figure;
  for (const Case& c : cases) {
    SimResult r = SteadyRun();
    c.spoil(r);
    const std::vector<GoalFigure> goals = CasualGoals(r);
    EXPECT_FALSE(Goal(goals, c.goal).passed) << c.what << ": " << Goal(goals, c.goal).figure;
    for (const GoalFigure& g : goals) {
      if (g.goal == c.goal) continue;
      EXPECT_TRUE(g.passed) << c.what << " spoils only " << c.goal << ", not " << g.goal << ": " << g.figure;
    }
  }
}

TEST(SimGoals, TheFirstDayMayBuyFasterThanTheRest) {
  SimResult r = SteadyRun();
  // The same forty-purchase burst as in the spoiled case, but 200 s into the first day.
  for (int i = 0; i < 40; ++i) r.purchases.push_back(200);
  std::sort(r.purchases.begin(), r.purchases.end());
  EXPECT_TRUE(Goal(CasualGoals(r), "No overheating").passed) << "the early game has targets of its own";
}

TEST(SimGoals, TableAndCsvCarryEverySeedAndFigure) {
  // Seed 1 holds a comma and double quotes in one figure, which CSV has to quote, and one failed
  // goal, which is enough to make AllPassed false for the whole set.
  std::vector<SeedGoals> seeds = {{1, {{"No soft-lock", true, "3 of 3, \"all\""}, {"Gift boxes", false, "day 2.5"}}},
                                  {2, {{"No soft-lock", true, "4 of 4"}, {"Gift boxes", true, "none"}}}};
  const std::string table = GoalsTable(seeds);
  EXPECT_NE(table.find("| Goal | seed 1 | seed 2 |"), std::string::npos) << table;
  EXPECT_NE(table.find("**FAIL**: day 2.5"), std::string::npos) << table;
  EXPECT_FALSE(AllPassed(seeds));

  const std::string path = testing::TempDir() + "/goals-" + std::to_string(getpid()) + ".csv";
  ASSERT_TRUE(WriteGoalsCsv(seeds, path));
  std::vector<SeedGoals> back;
  ASSERT_TRUE(ReadGoalsCsv(path, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].goals[0].figure, "3 of 3, \"all\"") << "commas and quotes survive";
  EXPECT_FALSE(back[0].goals[1].passed);
  EXPECT_EQ(back[1].seed, 2u);
  std::remove(path.c_str());
}

TEST(SimGoals, SeedsListTakesRangesAndRejectsNonsense) {
  struct Case {
    const char* arg;
    std::vector<uint64_t> seeds;  // empty: rejected
  };
  // Repeats are dropped, so 1-2,7,2 gives 1, 2, 7. Rejected are a backward range, an empty
  // argument, an empty item between commas, letters, and a range of 5000 seeds.
  const Case cases[] = {{"1-3", {1, 2, 3}}, {"2,5", {2, 5}}, {"1-2,7,2", {1, 2, 7}}, {"4", {4}}, {"3-1", {}}, {"", {}},
                        {"1,,2", {}},       {"a-b", {}},     {"1-5000", {}}};
  for (const Case& c : cases) {
    std::string error;
    auto o = ParseOptions({"sim", "--hours", "1", "--seeds", c.arg}, error);
    if (c.seeds.empty()) {
      EXPECT_FALSE(o) << c.arg;
      EXPECT_NE(error.find("--seeds"), std::string::npos) << c.arg << ": " << error;
    } else {
      ASSERT_TRUE(o) << c.arg << ": " << error;
      EXPECT_EQ(o->seeds, c.seeds) << c.arg;
    }
  }
  std::string error;
  EXPECT_FALSE(ParseOptions({"--headless", "--seconds", "1", "--seeds", "1-2"}, error)) << "sim only";
}

// Binary mode keeps the comparisons byte for byte; a file that cannot be opened reads as an empty
// string.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SimSeeds, SideBySideRunsAreTheRunsOfOneSeedAlone) {
  auto dir = std::filesystem::temp_directory_path() / ("paddock-seeds-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const std::string bin = PADDOCK_BINARY, content = " --content " PADDOCK_SOURCE_DIR "/content";
  const std::string both = bin + " sim --hours 0.05 --policy greedy --seeds 1-2 --out " + (dir / "both").string() +
                           content + " >" + (dir / "both.txt").string() + " 2>&1";
  const std::string alone = bin + " sim --hours 0.05 --policy greedy --seed 2 --out " + (dir / "alone").string() +
                            content + " >/dev/null 2>&1";
  // The shell opens both.txt inside this folder before the program starts, so the folder must
  // exist before the first command runs.
  std::filesystem::create_directories(dir);
  // The shift takes the exit code out of the wait status that std::system returns.
  EXPECT_EQ(std::system(both.c_str()) >> 8, 0) << Slurp(dir / "both.txt");
  ASSERT_EQ(std::system(alone.c_str()) >> 8, 0);
  // Seed 2 shares its command with seed 1 here, so anything one run passed on to the other would
  // show as a difference.
  EXPECT_EQ(Slurp(dir / "both/seed-2/timeline.csv"), Slurp(dir / "alone/timeline.csv"));
  EXPECT_EQ(Slurp(dir / "both/seed-2/milestones.csv"), Slurp(dir / "alone/milestones.csv"));
  std::vector<SeedGoals> goals;
  ASSERT_TRUE(ReadGoalsCsv((dir / "both/goals.csv").string(), goals));
  ASSERT_EQ(goals.size(), 2u);
  EXPECT_EQ(goals[0].seed, 1u);
  EXPECT_TRUE(AllPassed(goals)) << Slurp(dir / "both.txt");
  EXPECT_NE(Slurp(dir / "both.txt").find("| first track level-up |"), std::string::npos) << Slurp(dir / "both.txt");
  std::filesystem::remove_all(dir);
}

// The shipped content's early game, checked on every build: a content change that breaks the
// first hour of greedy play or the first two days of casual play fails here. The
// thirty-day check is a command run by hand (the README's Balance section).
class ShippedBalance : public testing::Test {
 protected:
  void SetUp() override { platform::Debug::Quiet(true); }
  void TearDown() override { platform::Debug::Quiet(false); }
  // Only policy, length and content vary from SimConfig's defaults, the seed included among those
  // left alone.
  static SimConfig Config(Policy policy, double hours) {
    SimConfig c;
    c.hours = hours;
    c.policy = policy;
    c.contentDir = PADDOCK_SOURCE_DIR "/content";
    return c;
  }
};

TEST_F(ShippedBalance, TheFirstHourOfGreedyPlayMeetsEveryTargetItDecides) {
  SimResult r = RunSimulation(Config(Policy::Greedy, 1));
  int decided = 0;
  for (const GoalFigure& g : GreedyTargets(r)) {
    EXPECT_TRUE(g.passed) << g.goal << ": " << g.figure;
    // A target the hour cannot decide reports "run too short" and is still expected to pass, so
    // the decided ones are counted to keep the test from succeeding on undecided targets alone.
    decided += g.figure != "run too short";
  }
  EXPECT_GE(decided, 5) << "an hour decides all but the week-long targets";
}

TEST_F(ShippedBalance, EveryCasualSessionOfTheFirstTwoDaysBuysAtASteadyPace) {
  SimResult r = RunSimulation(Config(Policy::Casual, 48));
  ASSERT_GE(r.sessionStarts.size(), 3u);
  for (size_t k = 0; k < r.sessionStarts.size(); ++k)
    EXPECT_TRUE(std::any_of(r.purchases.begin(), r.purchases.end(),
                            [&](double t) { return t >= r.sessionStarts[k] && t <= r.sessionEnds[k]; }))
        << "session " << k + 1 << " buys something";
  // The shares (returns within two minutes, purchases per minute of a day) need the weeks of
  // the by-hand check; two days decide the pace and what never runs dry.
  for (const GoalFigure& g : CasualGoals(r)) {
    // These two hold the shares named above; their verdicts are left to longer runs.
    if (g.goal == "No soft-lock" || g.goal == "No overheating") continue;
    EXPECT_TRUE(g.passed) << g.goal << ": " << g.figure;
  }
}

}  // namespace
}  // namespace paddock::app
