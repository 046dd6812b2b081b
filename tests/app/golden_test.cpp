// Short runs of the shipped content through the real program, compared byte for byte with the
// outputs committed in tests/app/golden/. Work that means to keep behaviour (speed, memory,
// tidying) must leave every byte of them alone; a change that means to move results (a balance
// mend, new content) regenerates them in the same commit and says which figures moved:
//
//   PADDOCK_REGENERATE_GOLDEN=1 build/tests/paddock_tests --gtest_filter='Golden.*'
//
// The runs are kept short (well under a second each) so the suite stays fast; the longer runs a
// behaviour-keeping change compares by hand are written by scripts/results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kNow = "'12/18/2023 8:27:00 AM'";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Regenerating() {
  const char* v = std::getenv("PADDOCK_REGENERATE_GOLDEN");
  return v && *v && std::string(v) != "0";
}

class Golden : public testing::Test {
 protected:
  fs::path scratch = fs::temp_directory_path() / ("paddock-golden-" + std::to_string(::getpid()) + "-" +
                                                  testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path reference = fs::path(PADDOCK_SOURCE_DIR) / "tests" / "app" / "golden";

  void SetUp() override {
    fs::remove_all(scratch);
    fs::create_directories(scratch / "save");
    fs::create_directories(scratch / "out");
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Runs paddock with ARGS on a fresh save of its own, the clock pinned; stdout goes to OUT/stdout.
  void Run(const std::string& args) {
    std::string cmd = std::string(PADDOCK_BINARY) + " " + args + " --data-dir '" + (scratch / "save").string() +
                      "' --now " + kNow + " > '" + (scratch / "out" / "stdout").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // Compares (or, when regenerating, writes) each produced file against its reference.
  void Compare(const std::vector<std::pair<fs::path, std::string>>& produced) {
    for (const auto& [file, name] : produced) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(fs::exists(file)) << file;
      const fs::path ref = reference / name;
      if (Regenerating()) {
        fs::create_directories(reference);
        fs::copy_file(file, ref, fs::copy_options::overwrite_existing);
        continue;
      }
      ASSERT_TRUE(fs::exists(ref)) << ref << " is missing; PADDOCK_REGENERATE_GOLDEN=1 writes it";
      const std::string got = ReadAll(file), want = ReadAll(ref);
      EXPECT_EQ(got.size(), want.size()) << name << " differs in size from its reference";
      EXPECT_TRUE(got == want) << name << " differs from its reference " << ref
                               << "; if the change means to move results, regenerate with "
                                  "PADDOCK_REGENERATE_GOLDEN=1 and say which figures moved";
    }
  }
};

TEST_F(Golden, GreedyReportAfterFiveMinutes) {
  Run("--headless --seconds 300 --seed 1 --autoplay greedy --report json");
  Compare({{scratch / "out" / "stdout", "greedy300.json"}});
}

TEST_F(Golden, CasualReportAfterFiveMinutes) {
  Run("--headless --seconds 300 --seed 2 --autoplay casual --report json");
  Compare({{scratch / "out" / "stdout", "casual300.json"}});
}

TEST_F(Golden, ScreenshotAfterFiveSeconds) {
  const fs::path png = scratch / "out" / "shot5.png";
  Run("--screenshot '" + png.string() + "' --seconds 5 --seed 1");
  Compare({{png, "shot5.png"}});
}

TEST_F(Golden, GreedySimulatorTimelineOfAQuarterHour) {
  const fs::path out = scratch / "out" / "sim";
  Run("sim --hours 0.25 --policy greedy --seed 1 --out '" + out.string() + "'");
  Compare({{out / "timeline.csv", "sim-greedy-15min-timeline.csv"},
           {out / "milestones.csv", "sim-greedy-15min-milestones.csv"}});
}

}  // namespace
