// The crash harness: the real program plays headless with the greedy player, is killed with
// SIGKILL at a random moment, and the save it leaves must be sound and hold every frame the
// program committed (the frame in progress may be there too). The cycles share one save, as a
// phone's launches do.
//
// CI runs a few cycles; by hand:
//   PADDOCK_CRASH_CYCLES=200 build/tests/paddock_tests --gtest_filter='CrashHarness.*'
// PADDOCK_CRASH_SEED picks another sequence of kill moments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "reliability/CrashHarness.h"

namespace paddock::reliability {
namespace {

namespace fs = std::filesystem;

// The harness is only as good as its verdict: it must tell a save that lacks a committed
// frame from one that holds everything.
TEST(CrashHarness, TheVerdictTellsWhatTheSaveLacks) {
  const std::string log =
      "open\ns\tTotalCoins\tstring\t10\nopened\t500000000\n"
      "frame\t1\ns\tTotalCoins\tstring\t20\ns\tLevelNo\tint\t2\nend\t1\ncommitted\t1\t1000000000\n"
      "frame\t2\ns\tTotalCoins\tstring\t30\ns\tLevelPrograss\tfloat\t0.5\nend\t2\ncommitted\t2\t3000000000\n"
      "frame\t3\nd\tLevelPrograss\ns\tTab\\tKey\tstring\ta\\nb\nend\t3\n"  // in progress at the kill
      "committed\t3";                                                      // cut off by the kill
  struct Case {
    const char* name;
    State saved;
    bool lostNothing;
    uint64_t matchedFrame;
    size_t lostWrites;
    double lostSeconds;
  } cases[] = {
      {"the last committed frame", {{"TotalCoins", "30"}, {"LevelNo", 2}, {"LevelPrograss", 0.5f}}, true, 2, 0, 0},
      {"the frame in progress too", {{"TotalCoins", "30"}, {"LevelNo", 2}, {"Tab\tKey", "a\nb"}}, true, 3, 0, 0},
      {"one frame behind", {{"TotalCoins", "20"}, {"LevelNo", 2}}, false, 1, 2, 2},
      {"nothing of the run", {{"TotalCoins", "10"}}, false, 0, 3, 2.5},
      {"a value no frame wrote", {{"TotalCoins", "31"}, {"LevelNo", 2}, {"LevelPrograss", 0.5f}}, false, 0, 1, 2.5},
  };
  const std::string dir = MakeTempDir("paddock-verdict");
  const std::string path = dir + "/commits.log";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(log.c_str(), f);
  std::fclose(f);
  const Journal j = ReadJournal(path);
  fs::remove_all(dir);
  ASSERT_TRUE(j.problem.empty()) << j.problem;
  ASSERT_EQ(j.frames.size(), 3u);
  EXPECT_EQ(j.LastCommitted(), 2u) << "the cut-off line does not count";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verdict v = Compare(j, c.saved);
    EXPECT_EQ(v.LostNothing(), c.lostNothing);
    EXPECT_EQ(v.matchedFrame, c.matchedFrame);
    EXPECT_EQ(v.lostWrites, c.lostWrites);
    EXPECT_DOUBLE_EQ(v.lostSeconds, c.lostSeconds);
  }
}

TEST(CrashHarness, AKilledGameLosesNoCommittedFrame) {
  const int cycles = CyclesFromEnv("PADDOCK_CRASH_CYCLES", 6);
  const uint64_t seed = static_cast<uint64_t>(CyclesFromEnv("PADDOCK_CRASH_SEED", 1));
  std::mt19937_64 rng(seed);
  // Up to 1.5 s of play after the first commit: the first loading seconds and long runs both.
  std::uniform_int_distribution<int> killAfterMs(0, 1500);

  const std::string root = MakeTempDir("paddock-crash");
  const std::string data = root + "/data";
  const std::string journal = root + "/commits.log";
  const std::string log = root + "/game.log";
  State expected;  // what the last cycle left; the next run must start from it
  size_t lostWrites = 0, inProgressLanded = 0, replayedRuns = 0;
  uint64_t frames = 0;
  int cycle = 0;
  for (; cycle < cycles && !HasFailure(); ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle + 1) + " of " + std::to_string(cycles) + ", harness seed " +
                 std::to_string(seed) + ", log " + log);
    const pid_t game = StartGame(data, journal, log, seed * 1000 + static_cast<uint64_t>(cycle));
    std::string why;
    ASSERT_TRUE(WaitForFirstCommit(game, journal, 60, why)) << why << "\n" << ReadFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    ASSERT_TRUE(Kill(game)) << "the game ended by itself:\n" << ReadFile(log);

    const Journal j = ReadJournal(journal);
    ASSERT_TRUE(j.problem.empty()) << j.problem;
    ASSERT_TRUE(j.opened);
    EXPECT_EQ(j.start, expected) << "the run did not start from what the last one saved:"
                                 << Difference(expected, j.start);
    const Save save = ReadSave(data);
    EXPECT_EQ(save.openState, "Opened");
    EXPECT_EQ(save.integrity, "ok");
    const Verdict v = Compare(j, save.state);
    lostWrites += v.lostWrites;
    frames += v.lastCommitted;
    inProgressLanded += v.matchedFrame > v.lastCommitted;
    replayedRuns += save.recoveredFrames > 0;
    EXPECT_TRUE(v.LostNothing()) << v.lostWrites << " writes lost; the save matches "
                                 << (v.matched ? "frame " + std::to_string(v.matchedFrame) : "no frame")
                                 << ", the last committed frame is " << v.lastCommitted;
    expected = save.state;
  }
  std::printf(
      "crash harness: %d cycles, %llu frames committed, %zu writes lost, %zu with the frame in progress "
      "saved too, %zu saves completed from the redo log\n",
      cycle, static_cast<unsigned long long>(frames), lostWrites, inProgressLanded, replayedRuns);
  RecordProperty("cycles", cycle);
  RecordProperty("writesLost", static_cast<int>(lostWrites));
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace paddock::reliability
