#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/sqlite/SqlitePrefStore.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "paddock-prefs-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class SqliteStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string file = SqlitePrefStore::PathIn(dir.path() + "/data");
};

TEST_F(SqliteStoreTest, EveryKindSurvivesAReopen) {
  {
    SqlitePrefStore store(file);
    EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Created);
    store.SetInt("LevelNo", 12);
    store.SetInt("Min", INT32_MIN);
    store.SetFloat("LevelPrograss", 33.25f);
    store.SetString("TotalCoins", "9000000000");
    store.SetString("key with 'quotes'; DROP TABLE prefs; --", "it's \"text\"\n");
    store.SetString("Empty", "");
    store.EndFrame();
    store.SetInt("LevelNo", 13);  // after the last frame: the closing commit takes it
  }
  SqlitePrefStore store(file);
  EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Opened);
  EXPECT_EQ(store.GetInt("LevelNo"), 13);
  EXPECT_EQ(store.GetInt("Min"), INT32_MIN);
  EXPECT_EQ(store.GetFloat("LevelPrograss"), 33.25f);
  EXPECT_EQ(store.GetString("TotalCoins"), "9000000000");
  EXPECT_EQ(store.GetString("key with 'quotes'; DROP TABLE prefs; --"), "it's \"text\"\n");
  EXPECT_TRUE(store.HasKey("Empty"));
  EXPECT_EQ(store.IntegrityCheck(), "ok");
}

TEST_F(SqliteStoreTest, KindChangesAndDeletesAreCommitted) {
  {
    SqlitePrefStore store(file);
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetInt("c", 3);
    store.EndFrame();
    store.SetString("a", "now text");
    store.DeleteKey("b");
    store.SetInt("d", 4);
    store.DeleteKey("d");  // written and deleted in one frame
    EXPECT_FALSE(store.HasKey("b"));
    store.EndFrame();
  }
  SqlitePrefStore store(file);
  EXPECT_EQ(store.GetString("a"), "now text");
  EXPECT_EQ(store.GetInt("a", -1), -1) << "a key holds one kind";
  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_FALSE(store.HasKey("d"));
  EXPECT_EQ(store.GetInt("c"), 3);
  store.DeleteAll();
  store.SetInt("after", 1);
  store.EndFrame();
  std::vector<std::string> keys;
  store.ForEach([&](const std::string& k, const PrefValue&) { keys.push_back(k); });
  EXPECT_EQ(keys, std::vector<std::string>{"after"});
}

TEST_F(SqliteStoreTest, AFrameOfWritesIsOneCommitAndRepeatsCostNothing) {
  SqlitePrefStore store(file);
  store.EndFrame();
  const auto before = store.stats().commits;
  for (int i = 0; i < 12; ++i) store.SetInt("TotalHores", i);
  EXPECT_EQ(store.pendingWrites(), 1u);
  store.EndFrame();
  EXPECT_EQ(store.stats().commits, before + 1);
  store.SetInt("TotalHores", 11);  // unchanged
  EXPECT_EQ(store.pendingWrites(), 0u);
  store.EndFrame();
  EXPECT_EQ(store.stats().commits, before + 1);
}

TEST_F(SqliteStoreTest, PlayIsFlushedAtLeastOncePerSyncInterval) {
  using std::chrono::milliseconds;
  {
    // By the keeper: the frames themselves never wait for the disk.
    SqlitePrefStore store(file, {.syncInterval = milliseconds(30)});
    store.SetInt("a", 1);
    store.EndFrame();
    for (int i = 0; i < 200 && store.stats().syncs == 0; ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_GT(store.stats().syncs, 0u);
    EXPECT_EQ(store.stats().appliedFrames, 1u);
  }
  // Without the keeper, the frame that ends the interval flushes.
  SqlitePrefStore store(file, {.syncInterval = milliseconds(30), .background = false});
  store.SetInt("a", 3);
  store.EndFrame();
  EXPECT_EQ(store.stats().syncs, 0u);
  std::this_thread::sleep_for(milliseconds(40));
  store.SetInt("a", 4);
  store.EndFrame();
  EXPECT_EQ(store.stats().syncs, 1u);
}

TEST_F(SqliteStoreTest, TheNoticesMakeASyncedCommitOfWhatTheirHooksWrote) {
  SqlitePrefStore store(file);
  struct Snapshot : Component {
    PrefStore* prefs = nullptr;
    void OnApplicationPause(bool paused) override {
      if (paused) prefs->SetInt("paused", 1);
    }
  };
  ScopedPrefs scoped(store);
  World world;
  world.CreateObject("snap")->AddComponent<Snapshot>()->prefs = &store;
  world.Tick(1.0f / 60);
  world.Pause(true);
  EXPECT_EQ(store.pendingWrites(), 0u);
  EXPECT_GE(store.stats().syncs, 1u);
  // Another reader of the file (as the prefs tool is) sees it in the table already.
  SqlitePrefStore reader(file, {.background = false});
  EXPECT_EQ(reader.GetInt("paused"), 1);
}

TEST_F(SqliteStoreTest, FramesTheRedoLogCannotHoldStillReachTheFile) {
  using std::chrono::milliseconds;
  {
    // A tiny log and a keeper that comes by rarely: the log fills between its visits.
    SqlitePrefStore store(file, {.keeperInterval = milliseconds(200), .redoCapacity = 4096});
    for (int frame = 0; frame < 20; ++frame) {
      store.SetString("k" + std::to_string(frame), std::string(500, 'a'));
      store.EndFrame();
    }
    EXPECT_GT(store.stats().unloggedCommits, 0u);
    // A frame larger than the whole log waits until it is in the file.
    for (int i = 0; i < 50; ++i) store.SetString("big" + std::to_string(i), std::string(200, 'b'));
    EXPECT_TRUE(store.Commit(false));
    EXPECT_EQ(store.stats().appliedFrames, store.stats().commits);
  }
  SqlitePrefStore store(file, {.background = false});
  EXPECT_EQ(store.GetString("k19"), std::string(500, 'a'));
  EXPECT_EQ(store.GetString("big49"), std::string(200, 'b'));
}

TEST_F(SqliteStoreTest, AnUnreadableFileIsMovedAsideAndAFreshSaveStarts) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"garbage", std::string(5000, 'x')},
      {"a text file", "TotalCoins=8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << c.content;
    LogCapture log;
    std::string movedTo;
    {
      SqlitePrefStore store(file);
      EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Recovered);
      EXPECT_TRUE(store.durable());
      EXPECT_FALSE(store.HasKey("TotalCoins"));
      store.SetInt("LevelNo", 2);
      movedTo = store.movedAsideTo();
    }
    EXPECT_TRUE(log.Contains("cannot be read", LogSeverity::Error));
    EXPECT_TRUE(log.Contains(movedTo, LogSeverity::Error));
    std::ifstream kept(movedTo, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.content) << "never deleted";
    SqlitePrefStore reopened(file);
    EXPECT_EQ(reopened.openState(), SqlitePrefStore::OpenState::Opened);
    EXPECT_EQ(reopened.GetInt("LevelNo"), 2);
  }
}

TEST_F(SqliteStoreTest, ADamagedPageIsFoundAtOpen) {
  {
    SqlitePrefStore store(file);
    for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(40, 'v'));
  }
  ASSERT_GT(fs::file_size(file), 4 * 4096u);
  {
    // Scribble over the head of a b-tree page in the middle of the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 4096 / 2 * 4096));
    const std::string junk(600, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  LogCapture log;
  SqlitePrefStore store(file);
  EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Recovered);
  EXPECT_TRUE(fs::exists(store.movedAsideTo()));
  EXPECT_EQ(store.IntegrityCheck(), "ok");
}

TEST_F(SqliteStoreTest, AFolderThatCannotHoldTheSaveKeepsTheRunInMemory) {
  const std::string blocker = dir.path() + "/not-a-folder";
  std::ofstream(blocker) << "x";
  LogCapture log;
  SqlitePrefStore store(SqlitePrefStore::PathIn(blocker));
  EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Unavailable);
  EXPECT_TRUE(log.Contains("memory only", LogSeverity::Error));
  store.SetInt("a", 1);
  store.EndFrame();
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

TEST_F(SqliteStoreTest, AFullDiskLosesNothingAndTheNextCommitHoldsTheLatestValues) {
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "with the keeper" : "on the caller's thread");
    fs::remove_all(fs::path(file).parent_path());
    LogCapture log;
    {
      SqlitePrefStore store(file, {.background = background});
      store.SetString("TotalCoins", "100");
      ASSERT_TRUE(store.Commit(true));
      store.SetMaxPageCount(store.PageCount());
      // Frames whose writes need pages the "disk" no longer has.
      for (int frame = 0; frame < 5; ++frame) {
        store.SetString("TotalCoins", std::to_string(200 + frame));
        for (int i = 0; i < 300; ++i) store.SetString("big" + std::to_string(i), std::string(200, 'a' + frame));
        store.EndFrame();
        EXPECT_EQ(store.GetString("TotalCoins"), std::to_string(200 + frame)) << "reads see the unsaved writes";
      }
      EXPECT_FALSE(store.Commit(true));
      EXPECT_GE(store.stats().failedCommits, 1u);
      EXPECT_EQ(log.CountContaining("could not be written"), 1u) << "one line for a run of failures";
      EXPECT_EQ(store.IntegrityCheck(), "ok");

      store.SetMaxPageCount(1'000'000);  // space again
      EXPECT_TRUE(store.Commit(true));
      EXPECT_EQ(store.pendingWrites(), 0u);
      EXPECT_TRUE(log.Contains("written again"));
    }
    SqlitePrefStore store(file);
    EXPECT_EQ(store.IntegrityCheck(), "ok");
    EXPECT_EQ(store.GetString("TotalCoins"), "204");
    for (int i = 0; i < 300; ++i) ASSERT_EQ(store.GetString("big" + std::to_string(i)), std::string(200, 'e'));
  }
}

// A child process writes frame after frame and is killed mid-run; every frame it finished
// must be in the file, and no frame may be there in part.
// Runs `body` in a child process that reports each completed frame down a pipe; kills it
// with SIGKILL once it has reported `frames`; returns the last frame it reported.
int32_t RunAndKill(int32_t frames, const std::function<void(const std::function<void(int32_t)>&)>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipeFds[0]);
    Debug::SetSink([](LogSeverity, std::string_view) {});
    body([&](int32_t frame) {
      if (write(pipeFds[1], &frame, sizeof frame) != sizeof frame) _exit(3);
    });
    _exit(0);
  }
  close(pipeFds[1]);
  int32_t completed = 0, frame = 0;
  while (completed < frames && read(pipeFds[0], &frame, sizeof frame) == sizeof frame) completed = frame;
  kill(child, SIGKILL);
  // Frames the child finished after our last read are still in the pipe.
  while (read(pipeFds[0], &frame, sizeof frame) == sizeof frame) completed = frame;
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? completed : -1;
}

TEST_F(SqliteStoreTest, AKilledProcessLosesNoCompletedFrame) {
  constexpr int kKeys = 50;
  constexpr int kFramesBeforeKill = 400;
  const int32_t completed = RunAndKill(kFramesBeforeKill, [&](const std::function<void(int32_t)>& done) {
    SqlitePrefStore store(file);
    for (int32_t frame = 1;; ++frame) {
      for (int k = 0; k < kKeys; ++k) store.SetInt("key" + std::to_string(k), frame);
      store.SetString("coins", std::to_string(int64_t{frame} * 1'000'000'000));
      store.EndFrame();
      done(frame);  // reported only once EndFrame has returned
    }
  });
  ASSERT_GE(completed, kFramesBeforeKill);

  SqlitePrefStore store(file);
  EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Opened);
  EXPECT_EQ(store.IntegrityCheck(), "ok");
  const int32_t seen = store.GetInt("key0", -1);
  EXPECT_GE(seen, completed);
  EXPECT_LE(seen, completed + 1) << "at most the frame in progress may also have landed";
  for (int k = 0; k < kKeys; ++k) ASSERT_EQ(store.GetInt("key" + std::to_string(k), -1), seen) << "key" << k;
  EXPECT_EQ(store.GetString("coins"), std::to_string(int64_t{seen} * 1'000'000'000));
}

// Frames the keeper could not apply (a full disk) are in the redo log when the process dies,
// and the next run puts them in the file.
TEST_F(SqliteStoreTest, FramesAKilledProcessCouldNotSaveAreReplayedAtOpen) {
  const int32_t completed = RunAndKill(30, [&](const std::function<void(int32_t)>& done) {
    SqlitePrefStore store(file);
    store.SetInt("frame", 0);
    store.Commit(true);
    store.SetMaxPageCount(store.PageCount());
    for (int32_t frame = 1;; ++frame) {
      store.SetInt("frame", frame);
      store.SetString("big" + std::to_string(frame % 40), std::string(3000, 'x'));
      store.EndFrame();
      done(frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_GE(completed, 30);
  LogCapture log;
  SqlitePrefStore store(file);
  EXPECT_GE(store.GetInt("frame"), completed);
  EXPECT_GE(store.stats().recoveredFrames, 1u);
  EXPECT_EQ(store.IntegrityCheck(), "ok");
  SqlitePrefStore reader(file, {.background = false});
  EXPECT_GE(reader.GetInt("frame"), completed) << "the replayed frames are in the table";
}

TEST_F(SqliteStoreTest, TheJournalStaysSmallWhileTheGameRuns) {
  SqlitePrefStore store(file, {.checkpointInterval = std::chrono::milliseconds(20)});
  constexpr int kFrames = 150;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int k = 0; k < 50; ++k) store.SetInt("key" + std::to_string(k), frame);
    store.EndFrame();
    // The rest of a frame, when the checkpoint thread gets its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  EXPECT_GT(store.stats().checkpoints, 0u);
  // Without checkpoints every commit would stay in the journal: a page or more each.
  EXPECT_LT(fs::file_size(file + "-wal"), kFrames * 4096u / 4);
}

}  // namespace
