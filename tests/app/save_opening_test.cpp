// The whole program against saves it must not use as they are, and files it must not write:
// every such run exits 1 with a message, and the save is exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/lib/Headless.h"
#include "app/lib/Options.h"
#include "platform/Log.h"
#include "platform/sqlite/FaultVfs.h"
#include "platform/sqlite/SqlitePrefStore.h"
#include "tests/support/Command.h"

namespace fs = std::filesystem;
using platform::SqlitePrefStore;

namespace {

// Keeps stdout and stderr apart, since the tests here check a value on one and a message on the
// other.
struct ProgramRun {
  int code;
  std::string out;
  std::string err;
};

// ENV is put in front of the command, where the shell takes NAME=value pairs as variables for that
// run alone. Stderr goes through a file named after this process, so calls must follow one another
// and not overlap.
ProgramRun Paddock(const std::string& args, const std::string& env = "") {
  const std::string errFile = (fs::temp_directory_path() / ("paddock-open-err-" + std::to_string(getpid()))).string();
  const std::string cmd = env + " " + std::string(PADDOCK_BINARY) + " " + args + " 2>" + errFile;
  ProgramRun r{};
  const paddock::test::CommandRun run = paddock::test::RunCommand(cmd);
  r.out = run.out;
  r.code = run.exitCode;
  std::ifstream in(errFile);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(errFile);
  return r;
}

// A file that doesn't exist reads as an empty string, which lets the tests compare paths that a
// case may not have made.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The three paths are built in the order they are declared, each from the one before, so that
// order must stay. Only root exists when a test starts; the data folder is left for the test or
// the program to make.
class SaveOpening : public testing::Test {
 public:
  std::string root = [] {
    std::string pattern = (fs::temp_directory_path() / "paddock-open-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  std::string data = root + "/data";
  std::string save = SqlitePrefStore::PathIn(data);
  void TearDown() override { fs::remove_all(root); }
  // A save of level 7, closed.
  void MakeSave() {
    SqlitePrefStore store(save);
    store.SetInt("LevelNo", 7);
  }
  // Opened read-only, so that looking at the level can't itself change the save under test.
  int32_t SavedLevel() {
    SqlitePrefStore store(save, {.readOnly = true});
    return store.GetInt("LevelNo");
  }
};

TEST_F(SaveOpening, WhileAGamePlaysASecondGameAndEveryWritingCommandRefuseAndReadingWorks) {
  MakeSave();
  {
    // Held open for the whole block and closed at its end, before SavedLevel looks at what is
    // left.
    SqlitePrefStore game(save);  // the first game, as far as the lock goes
    // Taking a screenshot is among the refused commands too, as it also plays on the named save.
    for (const std::string& args :
         std::vector<std::string>{"--headless --seconds 1 --autoplay greedy", "prefs set LevelNo 9 --int",
                                  "prefs reset --yes", "--screenshot " + root + "/x.png --seconds 0.1"}) {
      SCOPED_TRACE(args);
      const ProgramRun r = Paddock(args + " --data-dir " + data);
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find("in use by another paddock"), std::string::npos) << r.err;
    }
    // The value goes to stdout and the notice about the running game to stderr, so a script
    // reading the value gets "7\n" and nothing more.
    const ProgramRun get = Paddock("prefs get LevelNo --data-dir " + data);
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "7\n");
    EXPECT_NE(get.err.find("a game is playing this save"), std::string::npos) << get.err;
    EXPECT_EQ(Paddock("prefs dump --data-dir " + data).code, 0);
  }
  EXPECT_EQ(SavedLevel(), 7);
}

TEST_F(SaveOpening, ASaveThatCannotBeUsedEndsTheRunWithExitOneAndStaysAsItWas) {
  // Each case has a function that sets up the folder and returns what to pass as --data-dir, and a
  // piece of the message the program must print. The long name has 300 characters, above the 255
  // that common file systems allow for one name.
  const struct {
    const char* name;
    std::function<std::string(SaveOpening&)> make;  // the --data-dir
    const char* says;
  } cases[] = {
      {"a file as the folder",
       [](SaveOpening& t) {
         std::ofstream(t.root + "/file") << "x";
         return t.root + "/file";
       },
       "is not a folder"},
      {"/dev/null as the folder", [](SaveOpening&) { return std::string("/dev/null"); }, "is not a folder"},
      {"a dangling link as the folder",
       [](SaveOpening& t) {
         // Nothing ever creates the target, so the link itself exists but leads nowhere.
         fs::create_symlink(t.root + "/gone", t.root + "/link");
         return t.root + "/link";
       },
       "link to nothing"},
      {"a name too long", [](SaveOpening& t) { return t.root + "/" + std::string(300, 'n'); }, "too long"},
      {"a linked save",
       [](SaveOpening& t) {
         t.MakeSave();
         // What the link leads to is a good save of level 7, so the refusal comes from the link
         // and not from the contents.
         fs::rename(t.save, t.root + "/real.db");
         fs::create_symlink(t.root + "/real.db", t.save);
         return t.data;
       },
       "symbolic link"},
      {"another program's database",
       [](SaveOpening& t) {
         fs::create_directories(t.data);
         // Makes a sound SQLite file with a foreign table in it, so opening it as a database works
         // and its contents have to give it away.
         sqlite3* db = nullptr;
         sqlite3_open(t.save.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE contacts (name TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return t.data;
       },
       "not a save of this game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared between cases, because a link or file left by one would change what the next one
    // meets.
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string dir = c.make(*this);
    // Taken after the case is set up and before the program runs. Where neither file exists both
    // sides are empty, and the comparison then shows that no save with contents was written there.
    const std::string before = Bytes(root + "/real.db") + Bytes(save);
    // One mode plays the game and the other edits the save, so both ways of opening it have to
    // refuse.
    for (const char* mode : {"--headless --seconds 1 --autoplay greedy", "prefs set LevelNo 9 --int"}) {
      const ProgramRun r = Paddock(std::string(mode) + " --data-dir '" + dir + "'");
      EXPECT_EQ(r.code, 1) << mode;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << mode << ": " << r.err;
    }
    EXPECT_EQ(Bytes(root + "/real.db") + Bytes(save), before);
  }
}

TEST_F(SaveOpening, HeadlessRunsKeepTheirGameInMemoryUnlessAFolderIsNamed) {
  // Both variables point into root, so a run that fell back on the player's usual folder would
  // leave xdg or .local there, and the real home stays untouched.
  const std::string env = "HOME=" + root + " XDG_DATA_HOME=" + root + "/xdg";
  const ProgramRun r = Paddock("--headless --seconds 2 --autoplay greedy", env);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(root + "/xdg")) << "the player's own save was used";
  EXPECT_FALSE(fs::exists(root + "/.local"));
  // An empty name is refused as a bad argument; it doesn't count as leaving the folder out.
  EXPECT_EQ(Paddock("--headless --seconds 1 --data-dir ''").code, 2);
  // A named folder is used.
  EXPECT_EQ(Paddock("--headless --seconds 1 --data-dir " + data).code, 0);
  // The counterpart of the checks above: with a folder named, the same kind of run does leave a
  // save.
  EXPECT_TRUE(fs::exists(save));
}

// The targets are the save itself, a name beside it ending in -redo, and the save reached by way
// of "..", so comparing plain path text would not be enough. Two of the runs name no --data-dir,
// so a save must be recognised even when the run isn't playing on it.
TEST_F(SaveOpening, NoFileOfASaveIsWrittenOverAndAFailedWriteIsAFailure) {
  MakeSave();
  const std::string before = Bytes(save);
  for (const std::string& args : std::vector<std::string>{
           "--screenshot " + save + " --seconds 0.1 --data-dir " + data, "--screenshot " + save + "-redo --seconds 0.1",
           "--headless --seconds 1 --commit-log " + save + " --data-dir " + data,
           "--headless --seconds 1 --commit-log " + root + "/data/../data/prefs.db"}) {
    SCOPED_TRACE(args);
    const ProgramRun r = Paddock(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("destroy"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Bytes(save), before);
  // On Linux /dev/full can be opened but every write to it fails as if the disk were full, so the
  // error shows up while writing and not on opening.
  const ProgramRun full = Paddock("--screenshot /dev/full --seconds 0.1");
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;
}

// The last commit of a run fails (the disk gave out during play): the run says so and ends
// with exit 1 instead of claiming a save it did not make.
TEST_F(SaveOpening, AQuitCommitThatFailsIsReportedWithExitOne) {
  // The save is made before the faults begin, so the run starts from a sound one and fails later,
  // when it writes.
  MakeSave();
  std::string error;
  auto options = paddock::app::ParseOptions(
      {"--headless", "--seconds", "3", "--autoplay", "greedy", "--data-dir", data, "--now", "12/18/2023 8:27:00 AM"},
      error);
  ASSERT_TRUE(options) << error;
  platform::LogCapture log;
  int code;
  {
    // The fault layer acts inside this process, which is why RunHeadless is called directly here
    // and not through the program. It must outlive that call, and the block ends it before the
    // last checks.
    platform::FaultVfs disk;
    // A failing journal write stops a commit before the database file is changed.
    disk.Fail({.op = platform::FaultVfs::Op::Write, .file = platform::FaultVfs::File::Journal});
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    code = paddock::app::RunHeadless(*options);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
    // Shows that the fault was really met; without it the test could not tell a failed commit from
    // some other error.
    EXPECT_GT(disk.injected(), 0u);
  }
  platform::Debug::Quiet(false);
  EXPECT_EQ(code, 1);
}

}  // namespace
