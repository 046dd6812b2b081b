/*
 * Checks the prefs command, which reads and edits a save from the command line, mostly by calling
 * RunPrefsTool in this process on a temporary folder. Each call yields an exit code and fills two
 * strings, one for output and one for messages: 0 is success, 1 means the value or save could not
 * be read, 2 means the arguments were refused. Several tests also look at the folder itself, to
 * show that refused or reading commands leave no file behind. The last test goes through the built
 * program instead, with a game run between writing a key and reading it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/lib/PrefsTool.h"
#include "platform/sqlite/SqlitePrefStore.h"
#include "tests/support/Command.h"

using paddock::app::RunPrefsTool;
namespace fs = std::filesystem;

namespace {

class PrefsToolTest : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable string and not a
  // literal.
  PrefsToolTest() {
    std::string pattern = (fs::temp_directory_path() / "paddock-tool-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  // The error_code form is used because an exception leaving a destructor would end the whole test
  // program.
  ~PrefsToolTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Both strings are emptied first, so a check after a call sees what that call wrote and nothing
  // older.
  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    return RunPrefsTool(args, dir, out, err);
  }

  std::string dir;
  std::string out, err;
};

// The type flag may come before the verb or at the end, and -3 must be taken as a value and not as
// a flag. 9000000000 is too large for a 32-bit int and is kept as a string.
TEST_F(PrefsToolTest, SetThenDumpAndGet) {
  EXPECT_EQ(Run({"set", "TotalCoins", "9000000000", "--string"}), 0) << err;
  EXPECT_EQ(Run({"set", "LevelNo", "-3", "--int"}), 0) << err;
  EXPECT_EQ(Run({"set", "LevelPrograss", "33.5", "--float"}), 0) << err;
  EXPECT_EQ(Run({"--string", "set", "Note", "two\tparts"}), 0) << err;
  EXPECT_EQ(Run({"dump"}), 0);
  // Lines come sorted by key, not in the order set: TotalCoins was set first and is printed last.
  // A tab inside a value is printed as a backslash and a t, so real tabs still separate the three
  // fields.
  EXPECT_EQ(out,
            "LevelNo\tint\t-3\n"
            "LevelPrograss\tfloat\t33.5\n"
            "Note\tstring\ttwo\\tparts\n"
            "TotalCoins\tstring\t9000000000\n");
  EXPECT_EQ(Run({"get", "LevelPrograss"}), 0);
  EXPECT_EQ(out, "33.5\n");
  EXPECT_EQ(Run({"get", "Missing"}), 1);
  EXPECT_NE(err.find("no key \"Missing\""), std::string::npos);

  // Reads through the store itself, to show the values were saved with their types and not just
  // printed well.
  platform::SqlitePrefStore store(platform::SqlitePrefStore::PathIn(dir));
  EXPECT_EQ(store.GetInt("LevelNo"), -3);
  EXPECT_EQ(store.GetFloat("LevelPrograss"), 33.5f);
}

TEST_F(PrefsToolTest, BadArgumentsAreRefusedWithExitTwoAndNothingChanges) {
  // Some of these come close to passing: 3000000000 is all digits but above 2147483647, 1e999
  // overflows a float, and "12x" starts with a number.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"get"},
      {"set", "LevelNo", "12x", "--int"},
      {"set", "LevelNo", "3000000000", "--int"},
      {"set", "LevelNo", "", "--int"},
      {"set", "LevelPrograss", "1,5", "--float"},
      {"set", "LevelPrograss", "nan", "--float"},
      {"set", "LevelPrograss", "1e999", "--float"},
      {"set", "LevelNo", "3"},
      {"set", "LevelNo", "3", "--int", "--string"},
      {"dump", "--int"},
      {"reset"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(Run(args), 2);
    EXPECT_FALSE(err.empty());
  }
  // No command in the table was accepted, so the save file must not even have been created.
  EXPECT_FALSE(fs::exists(platform::SqlitePrefStore::PathIn(dir)));
}

// The refused reset must leave LevelNo in place, which the get in between shows by returning 0.
TEST_F(PrefsToolTest, ResetNeedsYes) {
  ASSERT_EQ(Run({"set", "LevelNo", "4", "--int"}), 0);
  EXPECT_EQ(Run({"reset"}), 2);
  EXPECT_NE(err.find("--yes"), std::string::npos);
  EXPECT_EQ(Run({"get", "LevelNo"}), 0);
  EXPECT_EQ(Run({"reset", "--yes"}), 0);
  EXPECT_EQ(Run({"dump"}), 0);
  EXPECT_EQ(out, "");
}

TEST_F(PrefsToolTest, ReadingWithoutASaveCreatesNone) {
  EXPECT_EQ(Run({"dump"}), 0);
  EXPECT_EQ(out, "");
  // A missing save answers like a missing key, with 1.
  EXPECT_EQ(Run({"get", "LevelNo"}), 1);
  EXPECT_FALSE(fs::exists(platform::SqlitePrefStore::PathIn(dir)));
}

// dump and get on a save the game would set aside: they say so and leave it where it is.
TEST_F(PrefsToolTest, ReadingADamagedSaveMovesAndMakesNothing) {
  const std::string path = platform::SqlitePrefStore::PathIn(dir);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a database at all, but the player's file all the same", f);
    std::fclose(f);
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump"}, {"get", "LevelNo"}}) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    // The folder must hold the one file and nothing else: a renamed copy, a fresh save or a
    // journal would each add a name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"prefs.db"});
  }
}

// The whole program: a headless run saves in --data-dir, prefs reads it back.
TEST_F(PrefsToolTest, TheProgramSavesWhereDataDirSays) {
  const std::string bin = PADDOCK_BINARY;
  auto run = [&](const std::string& args) {
    // Stderr is merged into the text, so the exact match on "41\n" below also fails if prefs get
    // adds a message.
    const paddock::test::CommandRun r = paddock::test::RunCommand(bin + " " + args + " --data-dir '" + dir + "' 2>&1");
    return std::make_pair(r.exitCode, r.out);
  };
  EXPECT_EQ(run("prefs set Probe 41 --int").first, 0);
  EXPECT_EQ(run("--headless --seconds 0.5 --now '12/18/2023 8:27:00 AM'").first, 0);
  auto [code, text] = run("prefs get Probe");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, "41\n");
  EXPECT_EQ(run("--headless --seconds 0.5 --now 'not a date'").first, 2);
  EXPECT_EQ(run("prefs set Probe x --int").first, 2);
}

}  // namespace
