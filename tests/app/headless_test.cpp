// End-to-end runs of the shipped content through the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Command.h"

namespace {

// What one program run leaves for the tests: its exit code and its stdout. Paddock below drops
// stderr, so the wording of an error message can't be checked through this.
struct RunResult {
  int exitCode;
  std::string out;
};

// ARGS go into a shell command as they stand, so a caller quotes any value with spaces, as the
// --now moments below are. Stderr is thrown away to leave out holding stdout alone, which Report
// can then parse as JSON.
RunResult Paddock(const std::string& args) {
  std::string cmd = std::string(PADDOCK_BINARY) + " " + args + " 2>/dev/null";
  const paddock::test::CommandRun r = paddock::test::RunCommand(cmd);
  return {r.exitCode, r.out};
}

// Gives each test a save folder of its own, named after the process and the test, so tests running
// side by side in separate processes don't share a save. The folder is cleared before the test as
// well as after, since a killed run leaves its folder behind and process ids come round again.
class HeadlessRun : public testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("paddock-headless-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::remove_all(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Runs the program on the test's folder and parses the JSON it prints. Two calls in one test
  // share that folder, so the second run goes on from the save of the first. A wrong exit code is
  // noted without stopping, and output that isn't JSON then makes parse throw, which fails the
  // test as well.
  nlohmann::json Report(double seconds, const std::string& extra = "") {
    RunResult r = Paddock("--headless --seconds " + std::to_string(seconds) + " --report json --data-dir " +
                          dir.string() + " " + extra);
    EXPECT_EQ(r.exitCode, 0);
    return nlohmann::json::parse(r.out);
  }
};

// Holds for a report of any length or policy, so tests call it after their own checks. Tracks not
// yet owned are passed over, as their two horse counts need not agree.
void ExpectStableInvariants(const nlohmann::json& report) {
  // Read as 64 bits: a total above 2147483647 would not fit an int.
  EXPECT_GE(report["TotalCoins"].get<int64_t>(), 0);
  for (const auto& t : report["tracks"]) {
    SCOPED_TRACE(t["MapName"].get<std::string>());
    if (t["owned"].get<bool>()) {
      EXPECT_EQ(t["TotalHores"], t["horses"]) << "every counted horse runs";
    }
  }
}

// No seed is given here, so the checks are bounds, such as a level above 1, and not exact figures.
TEST_F(HeadlessRun, GreedyPlayerEarnsAndLevelsTheFirstTrack) {
  auto report = Report(600, "--autoplay greedy");
  ASSERT_FALSE(report["tracks"].empty());
  // A reference into report, taken after the assertion that there is at least one track to refer
  // to.
  const auto& first = report["tracks"][0];
  EXPECT_TRUE(first["owned"].get<bool>());
  for (const auto& t : report["tracks"]) {
    if (t["current"].get<bool>()) {
      EXPECT_TRUE(t["owned"].get<bool>()) << "the player plays on a track it owns";
    }
  }
  EXPECT_GT(first["CurrantLevel"].get<int>(), 1);
  EXPECT_GE(report["GameTutorial"].get<int>(), 1) << "the first lap moved the tutorial on";
  ExpectStableInvariants(report);
}

// The greedy run fills the save and the idle run starts from it, so equal horse counts mean the
// horses came back from disk. Tracks are matched by position, which relies on both reports listing
// them in the same order.
TEST_F(HeadlessRun, ARestartBringsBackEveryHorse) {
  auto first = Report(300, "--autoplay greedy");
  auto second = Report(30, "--autoplay idle");
  for (size_t i = 0; i < first["tracks"].size(); ++i) {
    if (!first["tracks"][i]["owned"].get<bool>()) continue;
    EXPECT_EQ(second["tracks"][i]["horses"], first["tracks"][i]["horses"]);
  }
  ExpectStableInvariants(second);
}

// The level-up panel pays its bonus when it closes, and the quit's teardown closes it; with
// the shipped content and seed 1 the greedy player has it open at 90 s (the line once said
// 301 coins where the save held 633). The printed line and the report are read after the quit.
TEST_F(HeadlessRun, TheSummaryAndTheReportSayWhatWasSaved) {
  // Seed and clock are both pinned, so the line run and the report run of one length play the same
  // game.
  const std::string common = " --autoplay greedy --seed 1 --now \"12/18/2023 8:27:00 AM\"";
  for (int seconds : {60, 90, 120}) {
    SCOPED_TRACE(seconds);
    const std::string length = "--headless --seconds " + std::to_string(seconds);
    // A folder for each run: with a shared one the report run would go on from the line run's save
    // instead of starting afresh.
    const std::string lineSave = (dir / ("line" + std::to_string(seconds))).string();
    const std::string reportSave = (dir / ("report" + std::to_string(seconds))).string();
    RunResult line = Paddock(length + common + " --data-dir " + lineSave);
    RunResult report = Paddock(length + common + " --report json --data-dir " + reportSave);
    ASSERT_EQ(line.exitCode, 0);
    ASSERT_EQ(report.exitCode, 0);
    // prefs get ends its value with a newline, which is cut off before the search. The comma added
    // after the number keeps a longer one from matching: a save of 633 looks for ", coins 633,"
    // and a line saying 6330 fails.
    const std::string savedByLine = Paddock("prefs get TotalCoins --data-dir " + lineSave).out;
    const std::string savedByReport = Paddock("prefs get TotalCoins --data-dir " + reportSave).out;
    EXPECT_NE(line.out.find(", coins " + savedByLine.substr(0, savedByLine.find('\n')) + ","), std::string::npos)
        << line.out << "saved: " << savedByLine;
    EXPECT_EQ(std::to_string(nlohmann::json::parse(report.out)["TotalCoins"].get<int64_t>()) + "\n", savedByReport);
  }
}

// Code 2 marks a run refused for its arguments or content. "ten" is no number at all, while "nan"
// and "inf" do read as floating-point values and have to be refused for not being finite.
TEST(HeadlessArgs, BadArgumentsAndContentExitWithTwo) {
  EXPECT_EQ(Paddock("--headless").exitCode, 2) << "--seconds is required";
  EXPECT_EQ(Paddock("--headless --seconds ten").exitCode, 2);
  EXPECT_EQ(Paddock("--headless --seconds nan").exitCode, 2) << "once ran no frame and exited 0";
  EXPECT_EQ(Paddock("sim --hours inf --out /tmp/paddock-never").exitCode, 2) << "once ran until killed";
  EXPECT_EQ(Paddock("--headless --seconds 1 --content /nonexistent").exitCode, 2);
  EXPECT_EQ(Paddock("--headless --seconds 1 --now yesterday --data-dir /tmp/paddock-never").exitCode, 2);
  EXPECT_EQ(Paddock("--help").exitCode, 0);
}

// The help is what a newcomer reads first: it names what changes the game's behaviour, and
// its example of a start moment is one the program takes.
TEST_F(HeadlessRun, TheHelpNamesTheKeysTheVariablesAndAStartMomentThatWorks) {
  // The needles are matched byte for byte, so the save's keys must stand in the help with the
  // spelling used here, however odd.
  const std::string help = Paddock("--help").out;
  for (const char* needle : {"--report json", "Escape", "--seconds N] [--seed S]", "PADDOCK_CONTENT", "XDG_DATA_HOME",
                             "SDL_AUDIODRIVER", "LC_ALL", "TotalCoins", "GameTutorial", "OffLineGameEarnig",
                             "ThisIslocked", "CurrantSpeedBonus_StarValue", "IsClailed", "quit time stamp"})
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
  // The example is cut out from just behind this mark up to the next double quote, so rewording
  // that sentence of the help breaks the test.
  const std::string mark = "for example --now \"";
  const size_t at = help.find(mark);
  ASSERT_NE(at, std::string::npos);
  const size_t from = at + mark.size();
  const std::string example = help.substr(from, help.find('"', from) - from);
  EXPECT_EQ(example, "12/18/2023 8:27:00 AM");
  // The moment taken from the help is handed back to the program, in quotes because it holds
  // spaces. Report fails if the program refuses it.
  const nlohmann::json r = Report(1, "--now \"" + example + "\"");
  EXPECT_EQ(r["seconds"].get<double>(), 1);
}

// scripts/play on a machine without a display says how to get one, and builds nothing first.
TEST(PlayScript, WithoutADisplayItSaysHowToGetOneBeforeBuilding) {
  // Nothing creates this folder beforehand. The script is told to build there, so finding it
  // absent at the end shows that no build began.
  const std::filesystem::path never =
      std::filesystem::temp_directory_path() / ("paddock-play-build-" + std::to_string(::getpid()));
  // The three variables are removed so that the script finds no display even when the tests run on
  // a desktop. popen reads stdout alone, hence the 2>&1 to catch a message on either stream.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PADDOCK_BUILD_DIR=" + never.string() +
                          " " + PADDOCK_SOURCE_DIR + "/scripts/play 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose gives a wait status, not the exit code: an exit of 1 typically arrives as 256, and
  // WEXITSTATUS turns it back into 1. The pipe is read to its end first, so the script can't stall
  // on a full one.
  const int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("xvfb-run -a scripts/play"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(never)) << "it started a build";
}

}  // namespace
