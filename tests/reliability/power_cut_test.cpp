// The power cut: the game plays with the power-cut shim preloaded (tools/PowerCutShim.cpp),
// which copies each file of the save aside whenever the game flushes it to the disk. The game
// is killed at a random moment and the folder is put back as a disk that lost its cache would
// hold it: each file as at its last flush, files never flushed gone. The save must open
// without being found corrupt, hold exactly the state after one of the committed frames, and
// lack no more than the last 5 s of play.
//
// CI runs a few cycles; by hand:
//   PADDOCK_POWERCUT_CYCLES=100 build/tests/paddock_tests --gtest_filter='PowerCut.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "reliability/CrashHarness.h"

namespace paddock::reliability {
namespace {

namespace fs = std::filesystem;

// The save promises at most this much play lost to a power cut, counted in real time.
constexpr double kMaxLostSeconds = 5.0;

// The data folder becomes what the store holds, and nothing else.
void PutBack(const std::string& store, const std::string& data) {
  fs::remove_all(data);
  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(store))
    if (e.path().filename().string()[0] != '.') fs::copy_file(e.path(), fs::path(data) / e.path().filename());
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  if (fs::exists(from))
    for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), fs::path(to) / e.path().filename());
}

TEST(PowerCut, TheSaveIsSoundAndLosesAtMostTheLastSeconds) {
  const int cycles = CyclesFromEnv("PADDOCK_POWERCUT_CYCLES", 3);
  const uint64_t seed = static_cast<uint64_t>(CyclesFromEnv("PADDOCK_POWERCUT_SEED", 1));
  std::mt19937_64 rng(seed);
  // Past the flush interval, so a cut can fall anywhere between two flushes.
  std::uniform_int_distribution<int> killAfterMs(0, 7000);

  const std::string root = MakeTempDir("paddock-powercut");
  const std::string data = root + "/data";
  const std::string store = root + "/flushed";
  const std::string journal = root + "/commits.log";
  const std::string log = root + "/game.log";
  fs::create_directories(data);
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* a = std::getenv("ASAN_OPTIONS"); a && *a) asan += std::string(":") + a;
  const std::vector<std::string> env = {"LD_PRELOAD=" PADDOCK_POWERCUT_SHIM, "PADDOCK_POWERCUT_WATCH=" + data,
                                        "PADDOCK_POWERCUT_STORE=" + store, asan};

  State expected;
  double worstLost = 0;
  uint64_t framesLost = 0;
  int cycle = 0, corrupt = 0;
  for (; cycle < cycles && !HasFailure(); ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle + 1) + " of " + std::to_string(cycles) + ", harness seed " +
                 std::to_string(seed) + ", log " + log);
    // What is on the disk now survives the next cut whatever the game does.
    CopyFolder(data, store);
    const pid_t game = StartGame(data, journal, log, seed * 1000 + static_cast<uint64_t>(cycle), env);
    std::string why;
    ASSERT_TRUE(WaitForFirstCommit(game, journal, 60, why)) << why << "\n" << ReadFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    ASSERT_TRUE(Kill(game)) << "the game ended by itself:\n" << ReadFile(log);
    PutBack(store, data);

    const Journal j = ReadJournal(journal);
    ASSERT_TRUE(j.problem.empty()) << j.problem;
    EXPECT_EQ(j.start, expected) << Difference(expected, j.start);
    const Save save = ReadSave(data);
    corrupt += save.openState == "Recovered" || save.integrity != "ok";
    EXPECT_TRUE(save.openState == "Opened" || save.openState == "Created") << save.openState;
    EXPECT_EQ(save.integrity, "ok");
    const Verdict v = Compare(j, save.state);
    EXPECT_TRUE(v.matched) << "the save is no state the game committed: " << Describe(save.state);
    EXPECT_LE(v.lostSeconds, kMaxLostSeconds)
        << "frames " << v.matchedFrame + 1 << " to " << v.lastCommitted << " are lost";
    worstLost = std::max(worstLost, v.lostSeconds);
    framesLost += v.lastCommitted - std::min(v.lastCommitted, v.matchedFrame);
    expected = save.state;
  }
  std::printf("power cut: %d cycles, %d corrupt saves, %llu committed frames lost in all, at most %.2f s of play\n",
              cycle, corrupt, static_cast<unsigned long long>(framesLost), worstLost);
  RecordProperty("cycles", cycle);
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace paddock::reliability
