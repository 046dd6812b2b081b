// The store on a failing disk: writes, syncs and truncations of the save and of its journal
// fail as a phone's storage does (an I/O error, a full disk), through a VFS laid over SQLite's
// own. The full disk of the page cap is in sqlite_store_test.cpp; here the failures come from
// the file system itself, at every step of a commit and of a checkpoint.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/sqlite/FaultVfs.h"
#include "platform/sqlite/SqlitePrefStore.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class FaultInjectionTest : public ::testing::Test {
 protected:
  std::string dir = [] {
    std::string pattern = (fs::temp_directory_path() / "paddock-faults-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  std::string file = SqlitePrefStore::PathIn(dir);
  void TearDown() override { fs::remove_all(dir); }
};

struct Case {
  const char* name;
  FaultVfs::Rule rule;
  bool commitFails;  // a durable commit cannot succeed while the fault lasts
};

const Case kCases[] = {
    {"the journal cannot be written", {.op = FaultVfs::Op::Write, .file = FaultVfs::File::Journal}, true},
    {"the disk is full under the journal",
     {.op = FaultVfs::Op::Write, .file = FaultVfs::File::Journal, .error = FaultVfs::Error::Full},
     true},
    {"the journal cannot be flushed", {.op = FaultVfs::Op::Sync, .file = FaultVfs::File::Journal}, true},
    {"a checkpoint cannot write the save", {.op = FaultVfs::Op::Write, .file = FaultVfs::File::Database}, false},
    {"the save cannot be flushed", {.op = FaultVfs::Op::Sync, .file = FaultVfs::File::Database}, false},
    {"the journal cannot be cut back", {.op = FaultVfs::Op::Truncate}, false},
    {"every write fails a few times, then works", {.op = FaultVfs::Op::Write, .skip = 2, .count = 3}, false},
};

TEST_F(FaultInjectionTest, NoCrashNoCorruptionAndTheNextCommitHoldsTheLatestValues) {
  for (bool background : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (background ? ", with the keeper" : ", on the caller's thread"));
      fs::remove_all(dir);
      LogCapture log;
      {
        FaultVfs disk;
        SqlitePrefStore store(file, {.background = background});
        ASSERT_TRUE(store.durable());
        store.SetString("TotalCoins", "100");
        ASSERT_TRUE(store.Commit(true));

        disk.Fail(c.rule);
        for (int frame = 1; frame <= 5; ++frame) {
          store.SetString("TotalCoins", std::to_string(100 + frame));
          store.SetInt("LevelNo", frame);
          store.EndFrame();
        }
        const bool committed = store.Commit(true);
        store.Checkpoint();
        if (c.commitFails) {
          EXPECT_FALSE(committed) << "a failed commit is not reported as saved";
          EXPECT_EQ(log.CountContaining("could not be written"), 1u) << "one line for the run of failures";
        }
        EXPECT_GT(disk.injected(), 0u) << "the fault was never reached";
        EXPECT_EQ(store.GetString("TotalCoins"), "105") << "reads see the unsaved writes";

        disk.Clear();
        store.SetInt("LevelNo", 6);
        EXPECT_TRUE(store.Commit(true));
        EXPECT_EQ(store.pendingWrites(), 0u);
        if (c.commitFails) {
          EXPECT_TRUE(log.Contains("written again"));
        }
        EXPECT_EQ(store.IntegrityCheck(), "ok");
      }
      EXPECT_FALSE(log.Contains("cannot be read")) << "the save was never taken for a damaged one";
      SqlitePrefStore reopened(file, {.background = false});
      EXPECT_EQ(reopened.openState(), SqlitePrefStore::OpenState::Opened);
      EXPECT_EQ(reopened.IntegrityCheck(), "ok");
      EXPECT_EQ(reopened.GetString("TotalCoins"), "105");
      EXPECT_EQ(reopened.GetInt("LevelNo"), 6);
    }
  }
}

// A save that fails to read once at open is a save, not a damaged file: moving it aside would
// start the player over for a hiccup of the storage.
TEST_F(FaultInjectionTest, AReadErrorAtOpenDoesNotCostTheSave) {
  {
    SqlitePrefStore store(file);
    for (int i = 0; i < 500; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
  }
  LogCapture log;
  {
    FaultVfs disk;
    disk.Fail({.op = FaultVfs::Op::Read, .file = FaultVfs::File::Database, .skip = 3, .count = 1});
    SqlitePrefStore store(file);
    EXPECT_EQ(disk.injected(), 1u);
    EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Opened);
    EXPECT_EQ(store.GetString("key499"), std::string(100, 'v'));
  }
  EXPECT_FALSE(log.Contains("cannot be read"));
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.path().string().find("unreadable") != std::string::npos;
  EXPECT_EQ(files, 0u) << "nothing was moved aside";
}

// Only a file that is no database or a damaged one is moved aside. A disk that fails, is
// full or may not be written leaves every file as it is: the store refuses, says what to
// do, and the save opens whole once the disk is well again.
TEST_F(FaultInjectionTest, AnOpeningErrorThatIsNotTheFilesLeavesTheSaveInPlace) {
  const struct {
    const char* name;
    FaultVfs::Rule rule;
    bool marked;  // a save the game has marked as its own (an older one is marked at open)
    const char* says;
  } cases[] = {
      {"every read fails",
       {.op = FaultVfs::Op::Read, .file = FaultVfs::File::Database},
       true,
       "disk reported an error"},
      {"the journal may not be made",
       {.op = FaultVfs::Op::Open, .file = FaultVfs::File::Journal, .error = FaultVfs::Error::Denied},
       true,
       "may not write there"},
      {"the save may not be opened",
       {.op = FaultVfs::Op::Open, .file = FaultVfs::File::Database, .error = FaultVfs::Error::Denied},
       true,
       "may not write there"},
      {"the disk is full when an older save is marked",
       {.op = FaultVfs::Op::Write, .error = FaultVfs::Error::Full},
       false,
       "disk is full"},
      {"writing fails when an older save is marked", {.op = FaultVfs::Op::Write}, false, "disk reported an error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    {
      SqlitePrefStore store(file);
      store.SetInt("LevelNo", 7);
    }
    if (!c.marked) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      sqlite3_exec(db, "PRAGMA application_id=0; PRAGMA user_version=0", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    const auto size = fs::file_size(file);
    LogCapture log;
    {
      FaultVfs disk;
      disk.Fail(c.rule);
      SqlitePrefStore store(file);
      EXPECT_GT(disk.injected(), 0u);
      EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Refused);
      EXPECT_NE(store.problem().find(c.says), std::string::npos) << store.problem();
    }
    EXPECT_FALSE(log.Contains("cannot be read"));
    for (auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().string().find("unreadable"), std::string::npos) << e.path() << " moved aside";
    EXPECT_EQ(fs::file_size(file), size);
    SqlitePrefStore store(file);
    EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Opened);
    EXPECT_EQ(store.GetInt("LevelNo"), 7) << "the save is whole";
  }
}

// The keeper keeps trying while the disk fails; frames written meanwhile wait in the redo
// log, and a run killed before the disk recovered would replay them (sqlite_store_test.cpp).
// Here the disk recovers while the game plays on: nothing is lost and nothing is out of order.
TEST_F(FaultInjectionTest, AKeeperThatFailedForAWhileCatchesUpInOrder) {
  FaultVfs disk;
  LogCapture log;
  {
    SqlitePrefStore store(file, {.keeperInterval = std::chrono::milliseconds(1)});
    disk.Fail({.op = FaultVfs::Op::Write, .file = FaultVfs::File::Journal, .skip = 4, .count = 40});
    for (int frame = 1; frame <= 300; ++frame) {
      store.SetInt("frame", frame);
      store.SetString("k" + std::to_string(frame % 7), std::to_string(frame));
      store.EndFrame();
      if (frame % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The keeper retries on its own; the disk works again after its 40 failures.
    for (int i = 0; i < 2000 && disk.injected() < 40; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(disk.injected(), 40u);
    EXPECT_TRUE(store.Commit(true));
    EXPECT_EQ(store.stats().appliedFrames, store.stats().commits);
    EXPECT_TRUE(log.Contains("could not be written"));
    EXPECT_TRUE(log.Contains("written again"));
  }
  SqlitePrefStore store(file, {.background = false});
  EXPECT_EQ(store.GetInt("frame"), 300);
  for (int k = 0; k < 7; ++k) {
    const int last = 300 - ((300 - k) % 7);
    EXPECT_EQ(store.GetString("k" + std::to_string(k)), std::to_string(last)) << "k" << k;
  }
}

}  // namespace
