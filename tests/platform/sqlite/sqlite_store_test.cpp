/*
 * Puts the SQLite-backed preference store through the life of a save: opening, frames of writes,
 * commits, crashes and reopening. A common path is a store in an inner scope that sets values and
 * ends frames; its destructor commits the rest and releases the save, and a second store on the
 * same path shows what reached the file. The scopes matter, because a second writer is refused
 * while the first one lives, though a read-only store may stand beside it. Other tests plant
 * damaged, foreign or linked files and compare the folder before and after, or kill a forked child
 * and look at what survives.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/lib/CommitJournal.h"
#include "platform/Log.h"
#include "platform/StoredValue.h"
#include "platform/World.h"
#include "platform/sqlite/PrefBatch.h"
#include "platform/sqlite/RedoLog.h"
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
    // The error code overload keeps a failed removal from throwing out of the destructor.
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
  // The "data" folder does not exist yet: a store that opens here has to make it, while tests that
  // plant a file first create the folder themselves.
  std::string file = SqlitePrefStore::PathIn(dir.path() + "/data");
};

// The main screen and the simulator read the store again only when its values version
// moved: on the save's store every change a read could see moves it, a read never does, and
// the commit log in front of the save shows the save's own.
TEST_F(SqliteStoreTest, EveryChangeAReadCanSeeMovesTheValuesVersion) {
  auto owned = std::make_unique<SqlitePrefStore>(file);
  // Taken before the move below. The journal then owns the store, but the object stays where it
  // is, so this reference is good for as long as the journal lives.
  SqlitePrefStore& save = *owned;
  paddock::app::CommitJournal journal(std::move(owned), dir.path() + "/commits");
  const struct {
    const char* what;
    std::function<void(PrefStore&)> apply;
    bool moves;
  } steps[] = {
      {"a new key", [](PrefStore& s) { s.SetInt("level", 1); }, true},
      {"a read", [](PrefStore& s) { (void)s.GetInt("level"); }, false},
      {"a value rewritten", [](PrefStore& s) { s.SetInt("level", 2); }, true},
      {"another kind under the key", [](PrefStore& s) { s.SetString("level", "2"); }, true},
      {"the frame committed", [](PrefStore& s) { s.EndFrame(); }, false},
      {"the key removed", [](PrefStore& s) { s.DeleteKey("level"); }, true},
      {"the absent key removed", [](PrefStore& s) { s.DeleteKey("level"); }, false},
      {"the key back", [](PrefStore& s) { s.SetInt("level", 3); }, true},
      {"everything removed", [](PrefStore& s) { s.DeleteAll(); }, true},
  };
  // The steps build on each other, so their order counts. The last one removes everything, which
  // leaves the store empty for the second round, where "level" is again a new key.
  for (PrefStore* through : {static_cast<PrefStore*>(&save), static_cast<PrefStore*>(&journal)}) {
    for (const auto& step : steps) {
      SCOPED_TRACE(::testing::Message() << step.what << (through == &save ? "" : ", through the commit log"));
      const uint64_t before = save.valuesVersion();
      step.apply(*through);
      EXPECT_NE(save.valuesVersion(), 0u);
      // Asks whether the version differs and not by how much, so one change may move it by more
      // than one.
      EXPECT_EQ(save.valuesVersion() != before, step.moves);
      EXPECT_EQ(journal.valuesVersion(), save.valuesVersion());
      EXPECT_EQ(journal.keysVersion(), save.keysVersion());
    }
  }
}

// The save's own store keeps a kept key's entry only while Find would give the same one:
// a delete waiting for the commit, a commit that drops it, a write that brings it back.
TEST_F(SqliteStoreTest, AKeptKeyFollowsDeletesAndCommits) {
  SqlitePrefStore store(file);
  PrefStore* previous = CurrentPrefs();
  SetCurrentPrefs(&store);
  auto key = std::make_shared<const PrefKey>("coins");
  // Reads the same key twice, through the kept PrefKey and through a plain name looked up afresh.
  // The default of -1 is no value the test writes, so an absent key cannot pass for a stored one.
  const auto same = [&](const char* what) { EXPECT_EQ(IntPref(key, -1).get(), IntPref("coins", -1).get()) << what; };
  same("absent");
  store.SetInt("coins", 5);
  same("written");
  store.EndFrame();
  same("committed");
  store.DeleteKey("coins");
  same("deleted, not committed");
  store.Sync();
  same("delete committed");
  store.SetInt("coins", 6);
  same("written again");
  store.DeleteAll();
  same("all deleted");
  // The store is a local of this test, so the earlier current store has to be put back before it
  // is destroyed.
  SetCurrentPrefs(previous);
}

TEST_F(SqliteStoreTest, EveryKindSurvivesAReopen) {
  {
    SqlitePrefStore store(file);
    EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Created);
    store.SetInt("LevelNo", 12);
    store.SetInt("Min", INT32_MIN);
    store.SetFloat("LevelPrograss", 33.25f);
    store.SetString("TotalCoins", "9000000000");
    // Quotes, a semicolon and a comment mark in the key and quotes in the value: text pasted into
    // a statement would break it or drop the table.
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
  // An empty string is a value, so the key has to count as present after the reopen.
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
  // The write of text replaced the integer, so reading an integer gives the default of -1 and not
  // the old 1.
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
  // Settles whatever opening may have left to commit, so that the counts below are measured from a
  // quiet store.
  store.EndFrame();
  const auto before = store.stats().commits;
  for (int i = 0; i < 12; ++i) store.SetInt("TotalHores", i);
  // Twelve writes to one key leave one pending write, the last value, 11. Setting 11 again after
  // the commit equals what is stored and leaves nothing pending, so the next EndFrame makes no
  // commit.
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
    // Polls for up to 200 times 5 ms, one second in all, and stops at the first sync, because the
    // keeper flushes on its own thread at a moment the test cannot know.
    for (int i = 0; i < 200 && store.stats().syncs == 0; ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_GT(store.stats().syncs, 0u);
    EXPECT_EQ(store.stats().appliedFrames, 1u);
  }
  // Without the keeper, the frame that ends the interval flushes.
  SqlitePrefStore store(file, {.syncInterval = milliseconds(30), .background = false});
  store.SetInt("a", 3);
  store.EndFrame();
  // The first frame ends well within the 30 ms interval, so it is committed without a flush. After
  // the 40 ms sleep the interval is over, and the next frame that has something to commit pays for
  // the sync.
  EXPECT_EQ(store.stats().syncs, 0u);
  std::this_thread::sleep_for(milliseconds(40));
  // A value other than the 3 already stored, as an unchanged one would leave the frame with
  // nothing to commit.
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
  // The hook writes "paused" during this call, so the store has to commit after the hooks have
  // run; a commit made before them would leave one write pending.
  world.Pause(true);
  EXPECT_EQ(store.pendingWrites(), 0u);
  EXPECT_GE(store.stats().syncs, 1u);
  // Another reader of the file (as the prefs tool is) sees it in the table already.
  SqlitePrefStore reader(file, {.readOnly = true});
  EXPECT_EQ(reader.GetInt("paused"), 1);
}

TEST_F(SqliteStoreTest, FramesTheRedoLogCannotHoldStillReachTheFile) {
  using std::chrono::milliseconds;
  {
    // A tiny log and a keeper that comes by rarely: the log fills between its visits.
    SqlitePrefStore store(file, {.keeperInterval = milliseconds(200), .redoCapacity = 4096});
    // Twenty frames of 500 bytes make 10000 bytes of values, and a log of 4096 holds at most eight
    // of them. With 200 ms between the keeper's visits the log is expected to fill, and the frames
    // it refuses are counted as unlogged commits.
    for (int frame = 0; frame < 20; ++frame) {
      store.SetString("k" + std::to_string(frame), std::string(500, 'a'));
      store.EndFrame();
    }
    EXPECT_GT(store.stats().unloggedCommits, 0u);
    // A frame larger than the whole log waits until it is in the file.
    for (int i = 0; i < 50; ++i) store.SetString("big" + std::to_string(i), std::string(200, 'b'));
    // The one frame holds 50 values of 200 bytes, 10000 in all, more than the log could take even
    // when empty. So Commit(false), which asks for no sync, still returns with each committed
    // frame applied to the file.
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
    // Opening for output truncates, so the second case replaces the good save that the first one
    // left behind.
    std::ofstream(file, std::ios::binary) << c.content;
    LogCapture log;
    std::string movedTo;
    {
      SqlitePrefStore store(file);
      EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Recovered);
      EXPECT_TRUE(store.durable());
      EXPECT_FALSE(store.HasKey("TotalCoins"));
      store.SetInt("LevelNo", 2);
      // Read while the store is open, for use after it has closed: the log line and the kept file
      // are checked against this path.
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
  // 2000 values of 40 bytes fill at least 19 pages of 4096 bytes. The check makes sure there is a
  // middle page that is not the first, since damage to the file's header would test something
  // else.
  ASSERT_GT(fs::file_size(file), 4 * 4096u);
  {
    // Scribble over the head of a b-tree page in the middle of the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // The integer division rounds down to a page boundary: a file of 30 pages gives 30 / 2 * 4096
    // = 61440, the start of a page. The file still begins like a database, so the damage shows
    // only when the pages themselves are checked.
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

// Every file under `root` (links not followed): its kind, size and bytes.
std::string Listing(const std::string& root) {
  std::string out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    // Looks at the entry itself and not at what a link points to, so a link replaced by a plain
    // file changes the listing.
    const auto status = it->symlink_status();
    out += it->path().string() + " " + std::to_string(static_cast<int>(status.type()));
    // Only regular files are opened. One of the cases plants a named pipe, and opening that for
    // reading would block for want of a writer.
    if (status.type() == fs::file_type::regular) {
      std::ifstream in(it->path(), std::ios::binary);
      // A hash stands for the content, which keeps the listing short when a comparison fails. The
      // path is part of each line, so a renamed file shows up as well.
      out += " " + std::to_string(std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), {})));
    } else if (status.type() == fs::file_type::symlink) {
      out += " -> " + fs::read_symlink(it->path()).string();
    }
    out += "\n";
  }
  return out;
}

// A save made the way the game made its saves before it marked them as its own.
void WriteUnmarkedSave(const std::string& file, const std::vector<std::pair<std::string, int>>& ints) {
  fs::create_directories(fs::path(file).parent_path());
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper alone, not from the test that called it; it also
  // requires the function to return void.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The table is the store's own schema, but neither application_id nor user_version is set, which
  // is what makes the save unmarked. The 0 in each inserted row is the kind that GetInt reads
  // back.
  std::string sql = "PRAGMA journal_mode=WAL;" + std::string(PrefBatch::kSchema) + ";";
  for (const auto& [key, value] : ints)
    sql += "INSERT INTO prefs VALUES ('" + key + "', 0, " + std::to_string(value) + ");";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// One thing found at the save's path that the store has to refuse. `make` builds it under an empty
// root and returns the path to open; `says` is the part of the message that tells this case from
// the others.
struct Unusable {
  const char* name;
  std::function<std::string(const std::string& root)> make;  // returns the save's path
  const char* says;                                          // in problem()
};

const Unusable kUnusable[] = {
    {"the folder is a file",
     [](const std::string& root) {
       std::ofstream(root + "/plain") << "x";
       return SqlitePrefStore::PathIn(root + "/plain");
     },
     "is not a folder"},
    {"the folder is /dev/null", [](const std::string&) { return SqlitePrefStore::PathIn("/dev/null"); },
     "is not a folder"},
    {"the folder is a link to nothing",
     [](const std::string& root) {
       fs::create_symlink(root + "/nowhere", root + "/dangling");
       return SqlitePrefStore::PathIn(root + "/dangling");
     },
     "link to nothing"},
    {"the folder's name is too long",
     [](const std::string& root) { return SqlitePrefStore::PathIn(root + "/" + std::string(300, 'n')); }, "too long"},
    {"the save is a link to a save elsewhere",
     [](const std::string& root) {
       { SqlitePrefStore elsewhere(root + "/elsewhere/prefs.db"); }
       fs::create_directories(root + "/data");
       // The target is a valid save, so the refusal comes from the link and not from what lies
       // behind it.
       fs::create_symlink(root + "/elsewhere/prefs.db", root + "/data/prefs.db");
       return root + "/data/prefs.db";
     },
     "symbolic link"},
    {"the WAL is a link",
     [](const std::string& root) {
       { SqlitePrefStore save(root + "/data/prefs.db"); }
       // The file lies under the root, so a write that went through the link would change its hash
       // in the listing.
       std::ofstream(root + "/victim") << "38 bytes of somebody else's own file.";
       fs::create_symlink(root + "/victim", root + "/data/prefs.db-wal");
       return root + "/data/prefs.db";
     },
     "symbolic link"},
    {"the redo log is a link to a file outside",
     [](const std::string& root) {
       fs::create_directories(root + "/data");
       std::ofstream(root + "/victim") << "38 bytes of somebody else's own file.";
       fs::create_symlink(root + "/victim", root + "/data/prefs.db-redo");
       return root + "/data/prefs.db";
     },
     "symbolic link"},
    {"the redo log is a named pipe",
     [](const std::string& root) {
       fs::create_directories(root + "/data");
       mkfifo((root + "/data/prefs.db-redo").c_str(), 0600);
       return root + "/data/prefs.db";
     },
     "named pipe"},
    {"another program's database",
     [](const std::string& root) {
       fs::create_directories(root + "/data");
       sqlite3* db = nullptr;
       sqlite3_open((root + "/data/prefs.db").c_str(), &db);
       // A sound database without the store's table. The message has to name the table found, so
       // that the player can tell whose file it is.
       sqlite3_exec(db, "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ann', '555')",
                    nullptr, nullptr, nullptr);
       sqlite3_close(db);
       return root + "/data/prefs.db";
     },
     "table \"contacts\""},
    {"another program's marked database",
     [](const std::string& root) {
       fs::create_directories(root + "/data");
       sqlite3* db = nullptr;
       sqlite3_open((root + "/data/prefs.db").c_str(), &db);
       sqlite3_exec(db, "PRAGMA application_id=1234", nullptr, nullptr, nullptr);
       sqlite3_close(db);
       return root + "/data/prefs.db";
     },
     "application id 1234"},
    {"a save of a newer version",
     [](const std::string& root) {
       { SqlitePrefStore save(root + "/data/prefs.db"); }
       sqlite3* db = nullptr;
       sqlite3_open((root + "/data/prefs.db").c_str(), &db);
       // Takes a save the store has just made and raises its version alone, so nothing but the
       // version can be the reason for the refusal.
       sqlite3_exec(db, "PRAGMA user_version=9", nullptr, nullptr, nullptr);
       sqlite3_close(db);
       return root + "/data/prefs.db";
     },
     "newer version"},
};

// Nothing is renamed, created, written or followed, and the store says what to do.
TEST_F(SqliteStoreTest, ASaveThatCannotBeUsedAsItIsIsLeftAloneAndRefused) {
  for (const auto& c : kUnusable) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const std::string save = c.make(root.path());
    // Taken after the case is built and before the store sees it. The second listing follows the
    // store's destructor, so files left behind or removed while closing count as changes too.
    const std::string before = Listing(root.path());
    LogCapture log;
    {
      SqlitePrefStore store(save);
      EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Refused);
      EXPECT_FALSE(store.durable());
      EXPECT_NE(store.problem().find(c.says), std::string::npos) << store.problem();
    }
    EXPECT_EQ(Listing(root.path()), before);
  }
}

TEST_F(SqliteStoreTest, ASecondGameOnTheSaveIsRefusedAndTheFirstPlaysOn) {
  SqlitePrefStore first(file);
  first.SetInt("LevelNo", 7);
  ASSERT_TRUE(first.Commit(true));
  // Both ways of running have to respect the first game, with a keeper thread and without one. The
  // refused stores come and go while `first` stays open, and its later commit shows that their
  // closing did not take its lock away.
  for (bool background : {true, false}) {
    SqlitePrefStore second(file, {.background = background});
    EXPECT_EQ(second.openState(), SqlitePrefStore::OpenState::Refused);
    EXPECT_NE(second.problem().find("in use by another paddock"), std::string::npos) << second.problem();
  }
  // A reader beside it sees the table, and knows a game is running.
  SqlitePrefStore reader(file, {.readOnly = true});
  EXPECT_EQ(reader.GetInt("LevelNo"), 7);
  EXPECT_TRUE(reader.gameRunning());
  first.SetInt("LevelNo", 8);
  EXPECT_TRUE(first.Commit(true));
}

// Another program holding SQLite's own lock past the busy wait does not give a fresh game.
TEST_F(SqliteStoreTest, AnotherProgramsTransactionIsWaitedOutNotTakenForAnEmptySave) {
  {
    SqlitePrefStore store(file);
    store.SetInt("LevelNo", 7);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // In WAL mode an exclusive transaction keeps out other writers but lets readers in, so the store
  // can open and read LevelNo while its own writes have to wait.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO prefs VALUES ('x', 0, 1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    SqlitePrefStore store(file);
    ASSERT_EQ(store.openState(), SqlitePrefStore::OpenState::Opened) << store.problem();
    EXPECT_EQ(store.GetInt("LevelNo"), 7);
    store.SetInt("LevelNo", 8);
    store.EndFrame();
    // Lets go of the write lock and drops the row 'x'. Only after this can the frame holding
    // LevelNo 8 reach the file, which Saved then confirms.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store.Saved());
  }
  SqlitePrefStore store(file);
  EXPECT_EQ(store.GetInt("LevelNo"), 8);
}

TEST_F(SqliteStoreTest, TheGameMarksItsSavesAndOpensTheOnesFromBeforeTheMark) {
  WriteUnmarkedSave(file, {{"LevelNo", 7}});
  {
    SqlitePrefStore store(file);
    EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Opened) << store.problem();
    EXPECT_EQ(store.GetInt("LevelNo"), 7);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // Asks SQLite directly and not the store, so the mark is known to be in the file. Opening the
  // unmarked save was enough to set it.
  sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(stmt, 0), 0x50444b31);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SqliteStoreTest, TheFolderAndTheFilesAreThePlayersAlone) {
  // With a mask of 0 the system takes no permission bits away, so the modes seen below are the
  // ones the store asked for or set. The mask belongs to the whole process and is put back further
  // down.
  const mode_t previous = umask(0);
  {
    SqlitePrefStore store(file);
    store.SetInt("LevelNo", 2);
    ASSERT_TRUE(store.Commit(true));
    // Checked while the store is open, because SQLite removes its "-wal" and "-shm" files when the
    // last connection closes.
    for (const char* suffix : {"", "-wal", "-shm", "-redo"}) {
      struct stat st {};
      ASSERT_EQ(stat((file + suffix).c_str(), &st), 0) << suffix;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
  }
  struct stat st {};
  // So is the fresh save that takes the place of a damaged one.
  std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
  {
    SqlitePrefStore store(file);
    ASSERT_EQ(store.openState(), SqlitePrefStore::OpenState::Recovered);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  umask(previous);
  ASSERT_EQ(stat(fs::path(file).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An older save that others could read is made private when it opens.
  chmod(file.c_str(), 0666);
  { SqlitePrefStore store(file); }
  // Nothing was written in between: opening and closing the store is enough to take the file from
  // 0666 to 0600.
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A 0-byte file holds nothing to keep: a new game starts in it, and the log says so.
TEST_F(SqliteStoreTest, AnEmptyFileIsANewGameThatSaysSo) {
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file).close();
  LogCapture log;
  SqlitePrefStore store(file);
  // Created and not Recovered: with no bytes to keep, nothing is moved aside, yet the log line is
  // an error, since a save of 0 bytes is no ordinary start.
  EXPECT_EQ(store.openState(), SqlitePrefStore::OpenState::Created);
  EXPECT_TRUE(store.durable());
  EXPECT_TRUE(log.Contains("was empty (0 bytes)", LogSeverity::Error));
}

TEST_F(SqliteStoreTest, AnOversizedRedoLogIsReadOnlyUpToItsSizeAndStartsOverAtIt) {
  constexpr size_t kCapacity = 1u << 20;
  { SqlitePrefStore store(file); }
  {
    // Plays a run that died: the frame goes straight into the log beside an existing save, and the
    // table knows nothing of LevelNo.
    RedoLog log;
    std::string problem;
    ASSERT_TRUE(log.Open(file + "-redo", kCapacity, problem)) << problem;
    std::string batch;
    PrefBatch::AppendSet(batch, "LevelNo", int32_t{7});
    ASSERT_TRUE(log.Append(1, batch));
  }
  fs::resize_file(file + "-redo", 256u << 20);  // sparse: costs no disk
  LogCapture log;
  {
    SqlitePrefStore store(file, {.redoCapacity = kCapacity});
    // Measured while the store is open: 256 MiB have gone back to 1 MiB. The log line names the
    // size that was found, 256 * 1048576 = 268435456 bytes.
    EXPECT_EQ(fs::file_size(file + "-redo"), kCapacity) << "the log goes on at its usual size";
    EXPECT_EQ(store.GetInt("LevelNo"), 7) << "the run it held is replayed";
    EXPECT_TRUE(log.Contains("268435456 bytes", LogSeverity::Error));
  }
  // A reader takes no more of it either, and changes nothing.
  fs::resize_file(file + "-redo", 256u << 20);
  SqlitePrefStore reader(file, {.redoCapacity = kCapacity, .readOnly = true});
  EXPECT_EQ(reader.GetInt("LevelNo"), 7);
  // The reader leaves the oversized file at its full 256 MiB, where the writing store above had
  // cut it back.
  EXPECT_EQ(fs::file_size(file + "-redo"), 256u << 20);
}

TEST_F(SqliteStoreTest, AReaderCreatesRenamesAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool readable;
  } cases[] = {
      {"no save", [] {}, false},
      {"a damaged save", [&] { std::ofstream(file, std::ios::binary) << std::string(5000, 'x'); }, false},
      {"a save",
       [&] {
         SqlitePrefStore store(file);
         store.SetInt("LevelNo", 3);
       },
       true},
      {"a save of a run that died with frames in its log",
       [&] {
         { SqlitePrefStore store(file); }
         // The first store is closed before this log opens the file, as the two could not hold it
         // together. The value 3 is then in the log alone, so a reader has to take it from there
         // without applying it to the table.
         RedoLog log;
         std::string problem, batch;
         ASSERT_TRUE(log.Open(file + "-redo", RedoLog::kDefaultCapacity, problem));
         PrefBatch::AppendSet(batch, "LevelNo", int32_t{3});
         ASSERT_TRUE(log.Append(1, batch));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the temporary folder itself as well; create_directories makes it again together with
    // the save's folder, so each case starts from an empty one.
    fs::remove_all(dir.path());
    fs::create_directories(fs::path(file).parent_path());
    c.make();
    const std::string before = Listing(dir.path());
    {
      SqlitePrefStore reader(file, {.readOnly = true});
      EXPECT_EQ(reader.usable(), c.readable) << reader.problem();
      if (c.readable) {
        EXPECT_EQ(reader.GetInt("LevelNo"), 3);
      }
      reader.SetInt("LevelNo", 4);
      // A reader takes the SetInt call but cannot commit it, and the listing below shows that no
      // file was touched by the attempt.
      EXPECT_FALSE(reader.Commit(true));
    }
    EXPECT_EQ(Listing(dir.path()), before);
  }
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
      // Caps the database at its present size. Values that need new pages fail as on a full disk,
      // while the pages already there stay usable.
      store.SetMaxPageCount(store.PageCount());
      // Frames whose writes need pages the "disk" no longer has.
      for (int frame = 0; frame < 5; ++frame) {
        store.SetString("TotalCoins", std::to_string(200 + frame));
        // 300 values of 200 bytes are 60000 bytes, about 15 pages of 4096. The letter follows the
        // frame, so the last frame, 4, writes 'e' and sets the coins to 204, the values expected
        // after the reopen.
        for (int i = 0; i < 300; ++i) store.SetString("big" + std::to_string(i), std::string(200, 'a' + frame));
        store.EndFrame();
        EXPECT_EQ(store.GetString("TotalCoins"), std::to_string(200 + frame)) << "reads see the unsaved writes";
      }
      EXPECT_FALSE(store.Commit(true));
      EXPECT_GE(store.stats().failedCommits, 1u);
      EXPECT_EQ(log.CountContaining("could not be written"), 1u) << "one line for a run of failures";
      EXPECT_EQ(store.IntegrityCheck(), "ok");

      store.SetMaxPageCount(1'000'000);  // space again
      // No value is set again before this commit: it has to carry what the failed ones left
      // pending.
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
  // The pipe is made before the fork so that both processes share it. The child writes one int32_t
  // per finished frame, and writes that small arrive whole.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipeFds[0]);
    // Keeps the child's log lines out of the test's output.
    Debug::SetSink([](LogSeverity, std::string_view) {});
    body([&](int32_t frame) {
      if (write(pipeFds[1], &frame, sizeof frame) != sizeof frame) _exit(3);
    });
    // Reached if the body returns by itself. _exit skips the destructors and exit handlers copied
    // from the parent, which would otherwise remove the temporary folder the parent still needs.
    _exit(0);
  }
  // The parent has to give up its own writing end, or the pipe would keep a writer after the
  // child's death and the draining loop below would wait forever.
  close(pipeFds[1]);
  int32_t completed = 0, frame = 0;
  while (completed < frames && read(pipeFds[0], &frame, sizeof frame) == sizeof frame) completed = frame;
  // SIGKILL cannot be caught, so no destructor runs in the child and no closing commit is made.
  kill(child, SIGKILL);
  // Frames the child finished after our last read are still in the pipe.
  while (read(pipeFds[0], &frame, sizeof frame) == sizeof frame) completed = frame;
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that exited by itself was not killed in the middle of its work and gives -1, which
  // fails the callers' checks on the count.
  return WIFSIGNALED(status) ? completed : -1;
}

TEST_F(SqliteStoreTest, AKilledProcessLosesNoCompletedFrame) {
  constexpr int kKeys = 50;
  constexpr int kFramesBeforeKill = 400;
  const int32_t completed = RunAndKill(kFramesBeforeKill, [&](const std::function<void(int32_t)>& done) {
    SqlitePrefStore store(file);
    // Endless on purpose: the loop ends when the parent kills the process, at whatever point of a
    // frame that happens to be.
    for (int32_t frame = 1;; ++frame) {
      for (int k = 0; k < kKeys; ++k) store.SetInt("key" + std::to_string(k), frame);
      // Widened before multiplying, since from frame 3 on the product, 3000000000, no longer fits
      // in 32 bits.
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
  // The kill may fall after EndFrame but before the report. If 412 was the last frame reported,
  // the file may hold 412 or 413.
  EXPECT_LE(seen, completed + 1) << "at most the frame in progress may also have landed";
  // Each frame sets all 50 keys and the coins to values derived from its number, so a frame that
  // landed in part would show as a mix of two numbers.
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
    // Frame 0 is safely in the file before the cap is set; from here on the file cannot grow, and
    // the 3000-byte values soon need pages it does not have.
    store.SetMaxPageCount(store.PageCount());
    for (int32_t frame = 1;; ++frame) {
      store.SetInt("frame", frame);
      store.SetString("big" + std::to_string(frame % 40), std::string(3000, 'x'));
      store.EndFrame();
      done(frame);
      // Gives the keeper time to try the frames and fail before the process is killed.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_GE(completed, 30);
  LogCapture log;
  SqlitePrefStore store(file);
  EXPECT_GE(store.GetInt("frame"), completed);
  // At least one frame came from the log and not from the table. This store sets no page cap, so
  // the replayed frames have room.
  EXPECT_GE(store.stats().recoveredFrames, 1u);
  EXPECT_EQ(store.IntegrityCheck(), "ok");
  SqlitePrefStore reader(file, {.readOnly = true});
  EXPECT_GE(reader.GetInt("frame"), completed) << "the replayed frames are in the table";
}

TEST_F(SqliteStoreTest, TheJournalStaysSmallWhileTheGameRuns) {
  // With the keeper, and committing directly (no redo log: a disk with too little room for it).
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "with the keeper" : "committed directly");
    fs::remove_all(fs::path(file).parent_path());
    SqlitePrefStore store(file, {.checkpointInterval = std::chrono::milliseconds(20), .background = background});
    constexpr int kFrames = 150;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Each frame gives all 50 keys a new value, so no frame is skipped as unchanged and the
      // journal grows with each commit.
      for (int k = 0; k < 50; ++k) store.SetInt("key" + std::to_string(k), frame);
      store.EndFrame();
      // The rest of a frame, when the checkpoint thread gets its turn.
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    EXPECT_GT(store.stats().checkpoints, 0u);
    // Without checkpoints every commit would stay in the journal: a page or more each.
    EXPECT_LT(fs::file_size(file + "-wal"), kFrames * 4096u / 4);
  }
}

}  // namespace
