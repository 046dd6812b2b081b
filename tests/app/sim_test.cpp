// The economy simulator: its wall measure, its pictures, and short runs of the shipped
// content with each kind of player.
#include "app/lib/Sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/lib/Session.h"
#include "app/lib/SimChart.h"
#include "boosts/BootTime_Managment.h"
#include "platform/Log.h"
#include "tests/support/Command.h"
#include "ui/AudioManager.h"

namespace paddock::app {
namespace {

// Tests the simulator from its smallest measure up to the finished command. LongestWall gets
// literal purchase lists, the two charts are drawn from made-up data and judged by counting pixels
// of known colours, and SimRun plays short stretches of the shipped content and checks that the
// timeline, purchases, milestones and sessions of one SimResult agree with each other. Another
// test dirties class-level flags to show that a Session resets them at both ends of its life. The
// last runs the built program and reads back the files it writes.
TEST(SimWall, LongestGapCountsTheStartAndTheEnd) {
  struct Case {
    const char* what;
    std::vector<double> purchases;
    double until;
    double wall;
  };
  // A wall is the longest stretch between neighbours once 0 and the end of the window are added to
  // the list. For 10, 20, 300, 310 until 320 the stretches are 10, 10, 280, 10 and 10, giving 280.
  // For 10, 20, 900 until 100 the 900 is ignored and 100 - 20 = 80 wins.
  const Case cases[] = {
      {"no purchase at all: the whole run", {}, 500, 500},
      {"a late first purchase", {400, 410}, 420, 400},
      {"a gap in the middle", {10, 20, 300, 310}, 320, 280},
      {"a long tail after the last purchase", {10, 20}, 1000, 980},
      {"purchases after the window are left out", {10, 20, 900}, 100, 80},
      {"a purchase exactly at the end", {50, 100}, 100, 50},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LongestWall(c.purchases, c.until), c.wall) << c.what;
}

TEST(SimChart, ChartDrawsItsCurvesInTheirColoursAndReadableText) {
  ChartInput in;
  in.title = "test";
  in.endSeconds = 600;
  for (int i = 0; i <= 10; ++i) {
    // Coins climb from 1 to 100000, half a power of ten per minute. The level uses integer
    // division, so it rises in steps: 1 for the first three points, 4 for the last two.
    in.coins.push_back({i * 60.0, std::pow(10.0, i * 0.5)});
    in.playerLevel.push_back({i * 60.0, 1.0 + i / 3});
  }
  in.markKinds = {"a"};
  in.marks = {{300, 0}};
  auto chart = DrawProgressChart(in, 600, 400);
  ASSERT_TRUE(chart->ok()) << chart->error();
  int coinInk = 0, levelInk = 0, grey = 0;
  for (int y = 0; y < chart->height(); ++y)
    for (int x = 0; x < chart->width(); ++x) {
      Rgb c = chart->At(x, y);
      // Only exact matches count, so blended edge pixels add nothing; the limits below are
      // minimums that leave room for changes of layout.
      coinInk += c == kCoinColour;
      levelInk += c == kLevelColour;
      // Anti-aliased text leaves shades between the ink and the paper.
      grey += c.r == c.g && c.g == c.b && c.r > 60 && c.r < 200;
    }
  EXPECT_GT(coinInk, 300);
  EXPECT_GT(levelInk, 300);
  EXPECT_GT(grey, 50);

  const std::string path = testing::TempDir() + "/chart-" + std::to_string(getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(chart->SavePng(path, error)) << error;
  std::ifstream png(path, std::ios::binary);
  // A PNG file begins with an eight-byte signature whose second to fourth bytes spell PNG. The
  // zeroed buffer keeps a short file from matching by chance.
  char sig[8] = {};
  png.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::remove(path.c_str());
}

TEST(SimChart, DaysChartDrawsABarForEveryDayPlayed) {
  DaysInput in;
  in.title = "days";
  // Day 3 carries figures like the others, 1.5, 3 and 6, so only its false flag can account for
  // the missing bar.
  for (int d = 1; d <= 4; ++d) in.days.push_back({d, 0.5 * d, 1.0 * d, 2.0 * d, d != 3});
  in.markKinds = {"track_bought"};
  in.marks = {{86400 * 1.5, 0}};
  auto chart = DrawDaysChart(in, 800, 600);
  ASSERT_TRUE(chart->ok()) << chart->error();
  // Along the row just above the purchases band's floor: a red bar per day played.
  std::vector<bool> red(4, false);
  for (int x = 0; x < chart->width(); ++x)
    for (int y = 0; y < chart->height(); ++y)
      if (chart->At(x, y) == kRateColour) {
        // Maps a column to a day index: the plot runs from x = 110 to 770, 660 pixels for four
        // days, 165 each. For x = 400, 290 * 4 / 660 gives 1, the second day. Columns from 770 on
        // give 4 and are dropped by the range check.
        const int day = (x - 110) * 4 / (800 - 110 - 30);
        if (day >= 0 && day < 4) red[static_cast<size_t>(day)] = true;
        break;
      }
  EXPECT_EQ(red, (std::vector<bool>{true, true, false, true}));
}

// Short runs of the shipped content.
class SimRun : public testing::Test {
 protected:
  void SetUp() override { platform::Debug::Quiet(true); }
  void TearDown() override { platform::Debug::Quiet(false); }
  // The seed keeps its default, so equal arguments give equal configurations; the same-seed test
  // relies on that.
  SimConfig Config(Policy policy, double hours) {
    SimConfig c;
    c.hours = hours;
    c.policy = policy;
    c.contentDir = PADDOCK_SOURCE_DIR "/content";
    return c;
  }
};

TEST_F(SimRun, GreedyTimelineAndMilestonesAgreeWithEachOther) {
  SimResult r = RunSimulation(Config(Policy::Greedy, 0.2));
  EXPECT_DOUBLE_EQ(r.simulatedSeconds, 720);
  // 720 s at one row a minute is 12 rows, plus the one at 0.
  ASSERT_EQ(r.timeline.size(), 13u) << "one row per minute, from 0 to the end";
  EXPECT_EQ(r.sessionStarts.size(), 1u);
  ASSERT_FALSE(r.trackNames.empty());

  const std::set<std::string> kinds = {"track_levelup", "player_level", "track_bought",
                                       "target_horse",  "mega_claimed", "rating_star"};
  double last = 0;
  for (const Milestone& m : r.milestones) {
    EXPECT_TRUE(kinds.count(m.kind)) << m.kind;
    EXPECT_GE(m.seconds, last) << "in time order";
    last = m.seconds;
  }
  // Every level the timeline shows was bought, one purchase per level.
  const SimSample& end = r.timeline.back();
  int levelsBought = 0, tracksBought = 0;
  for (size_t i = 0; i < end.tracks.size(); ++i) {
    // Level 1 comes with the track, so a track at level n accounts for n - 1 level purchases. The
    // first track is owned from the start and is not counted as bought. Levels 5, 2 and 0 would
    // mean 4 + 1 level purchases and one track, six purchases in all.
    if (end.tracks[i].level > 0) levelsBought += end.tracks[i].level - 1;
    if (i > 0 && end.tracks[i].level > 0) ++tracksBought;
  }
  EXPECT_GT(levelsBought, 0);
  EXPECT_EQ(static_cast<int>(r.purchases.size()), levelsBought + tracksBought);
  int firstLevelUps = 0;
  for (const Milestone& m : r.milestones) firstLevelUps += m.kind == "track_levelup";
  EXPECT_GE(firstLevelUps, 1);
  EXPECT_LE(firstLevelUps, static_cast<int>(r.trackNames.size())) << "only the first level-up of each track";
  for (const SimSample& s : r.timeline) EXPECT_GE(s.coins, 0);
}

TEST_F(SimRun, TheSameSeedGivesTheSameRun) {
  SimResult a = RunSimulation(Config(Policy::Greedy, 0.05));
  SimResult b = RunSimulation(Config(Policy::Greedy, 0.05));
  ASSERT_EQ(a.timeline.size(), b.timeline.size());
  // Exact equality on purpose: a repeated run must match to the last bit, not just come close.
  for (size_t i = 0; i < a.timeline.size(); ++i) EXPECT_EQ(a.timeline[i].coins, b.timeline[i].coins) << i;
  EXPECT_EQ(a.purchases, b.purchases);
}

TEST_F(SimRun, CasualPlayerComesBackAfterHoursAway) {
  SimConfig c = Config(Policy::Casual, 30);
  c.sessionMinutesMin = 2;
  c.sessionMinutesMax = 3;
  c.awayHoursMin = 2;
  c.awayHoursMax = 11;
  SimResult r = RunSimulation(c);
  ASSERT_GE(r.sessionStarts.size(), 2u);
  EXPECT_LT(r.playedSeconds, r.simulatedSeconds / 10) << "mostly away";
  for (size_t i = 1; i < r.sessionStarts.size(); ++i) {
    double gap = r.sessionStarts[i] - r.sessionStarts[i - 1];
    // Start to start is one session plus one absence: at least 2 h + 120 s and at most 11 h + 180
    // s, with a second of slack each way.
    EXPECT_GE(gap, 2 * 3600 + 120 - 1);
    EXPECT_LE(gap, 11 * 3600 + 180 + 1);
  }
  EXPECT_EQ(r.timeline.size(), 30u * 60 + 1) << "the timeline runs on while the player is away";
  // Every return after an hour or more shows the welcome-back panel, which counts the whole
  // hours away and at most eight.
  ASSERT_EQ(r.awayHours.size(), r.sessionStarts.size());
  // One fewer than the absences, because the last absence has no return within the run.
  ASSERT_EQ(r.welcomeBackHours.size(), r.sessionStarts.size() - 1);
  bool capped = false;
  for (size_t i = 0; i < r.welcomeBackHours.size(); ++i) {
    // Part hours are cut off before the cap applies: 5.7 h away counts as 5, and 10.2 h as 8.
    EXPECT_EQ(r.welcomeBackHours[i], std::min(8, static_cast<int>(r.awayHours[i]))) << "return " << i + 1;
    // From 9 h on the cap changes the result; 8.5 h would give 8 without it.
    capped |= r.awayHours[i] >= 9;
  }
  EXPECT_TRUE(capped) << "the seed gives at least one absence beyond the cap";
  // Nothing is bought while the game is closed.
  for (double p : r.purchases) {
    bool inSession = false;
    for (size_t i = 0; i < r.sessionStarts.size(); ++i)
      inSession |= p >= r.sessionStarts[i] && p <= r.sessionStarts[i] + 3 * 60 + 1;
    EXPECT_TRUE(inSession) << p;
  }
}

TEST_F(SimRun, EachSessionStartsFromANewProcessesClassLevelValues) {
  // A video closes the music gate; a game quit while one shows would leave it closed for
  // the next session in the same process, as no phone would.
  AudioManager::IsMusicPlay = false;
  BootTime_Managment::IsActive = true;
  {
    SessionConfig c;
    c.contentDir = PADDOCK_SOURCE_DIR "/content";
    Session session(c);
    EXPECT_TRUE(AudioManager::IsMusicPlay);
    EXPECT_FALSE(BootTime_Managment::IsActive);
    // Dirtied again so that the check after the block tests the destructor and not the
    // constructor's earlier reset.
    AudioManager::IsMusicPlay = false;
  }
  EXPECT_TRUE(AudioManager::IsMusicPlay) << "and leaves none behind";
}

TEST(SimCommand, WritesItsThreeFilesAndEndsWithTheWall) {
  auto dir = std::filesystem::temp_directory_path() / ("paddock-sim-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Error output is discarded, so the captured text is standard output alone and its last line can
  // be relied on to be the wall.
  std::string cmd = std::string(PADDOCK_BINARY) + " sim --hours 0.05 --policy greedy --seed 3 --out " + dir.string() +
                    " --content " PADDOCK_SOURCE_DIR "/content 2>/dev/null";
  const paddock::test::CommandRun run = paddock::test::RunCommand(cmd);
  const std::string& out = run.out;
  ASSERT_EQ(run.exitCode, 0) << out;

  std::istringstream lines(out);
  std::string line, lastLine;
  while (std::getline(lines, line))
    if (!line.empty()) lastLine = line;
  // Starting at -1 makes an unparsed line fail the range check too; the upper bound is the whole
  // run, 0.05 h = 180 s.
  int wall = -1;
  EXPECT_EQ(std::sscanf(lastLine.c_str(), "wall: %d s", &wall), 1) << lastLine;
  EXPECT_GE(wall, 0);
  EXPECT_LE(wall, 180);

  std::ifstream timeline(dir / "timeline.csv");
  std::getline(timeline, line);
  // rfind with position 0 matches only at the start of the line, so further columns may follow
  // this prefix.
  EXPECT_EQ(line.rfind("seconds,coins,coins_per_second,player_level,tutorial,", 0), 0u) << line;
  int rows = 0;
  while (std::getline(timeline, line)) ++rows;
  EXPECT_EQ(rows, 4) << "0, 60, 120 and 180 s";
  std::ifstream milestones(dir / "milestones.csv");
  std::getline(milestones, line);
  EXPECT_EQ(line, "seconds,kind,detail");
  std::ifstream png(dir / "progress.png", std::ios::binary);
  char sig[8] = {};
  png.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");

  // A run of zero hours is refused with exit code 2.
  EXPECT_EQ(std::system((std::string(PADDOCK_BINARY) + " sim --hours 0 >/dev/null 2>&1").c_str()) >> 8, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace paddock::app
