// The durable preference store: one SQLite file in the data directory (prefs.db), with the
// redo log beside it (prefs.db-redo) and SQLite's own WAL files.
//
// Every key is loaded at open and reads are served from memory. Writes mark their key dirty.
// EndFrame puts the frame's dirty keys, as one batch, into the redo log: a copy into a
// memory-mapped file, so the frame survives a crash of the process as soon as EndFrame
// returns, and the main thread never waits for SQLite or the disk. The keeper thread owns the
// SQLite connection: every few milliseconds it applies the logged frames to the key table in
// one transaction (WAL journal, synchronous=NORMAL), checkpoints, and at least once per sync
// interval flushes everything to the disk, so a power cut loses at most that interval. Sync
// (pause, focus, quit) waits until everything is applied and flushed.
//
// Opening: only a file that is no database or a damaged one is moved aside (never deleted),
// and a fresh save starts. Anything else (a full or failing disk, a lock, a permission, a
// link or another program's database, another game on the save) leaves every file as it is
// and the store refuses: openState() is Refused and problem() tells the player what to do.
// The folder is made 0700 and the files 0600, and no file is opened through a link.
// During play a transaction that fails (a full disk, an I/O error) is logged and retried,
// with every write kept in the redo log and in memory.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MemoryPrefStore.h"
#include "platform/Prefs.h"
#include "platform/sqlite/RedoLog.h"

struct sqlite3;

namespace platform {

struct SqlitePrefStoreOptions {
  // Longest stretch of play whose writes may sit in the OS cache only.
  std::chrono::milliseconds syncInterval{5000};
  // How often the keeper applies the logged frames and checkpoints.
  std::chrono::milliseconds keeperInterval{10};
  std::chrono::milliseconds checkpointInterval{1000};
  size_t redoCapacity = RedoLog::kDefaultCapacity;
  // False (short-lived tools): no redo log and no keeper; each commit is a transaction on
  // the caller's thread.
  bool background = true;
  // A reader beside the game (the prefs tool's reading commands): takes no lock, creates,
  // renames and writes nothing, and sees what the last run left in the redo log unless a
  // game holds it (gameRunning()). Its writes stay in memory.
  bool readOnly = false;
};

class SqlitePrefStore final : public PrefStore {
 public:
  static constexpr const char* kFileName = "prefs.db";

  enum class OpenState {
    Opened,     // an existing save
    Created,    // no save yet: a fresh one
    Recovered,  // the save was unreadable: moved aside, a fresh one started
    Refused,    // the save cannot be used as it is; nothing was changed (problem() says why)
  };

  // Opens (or creates) the save at `path`, creating its folder, takes the one-game lock,
  // and replays what the last run logged but had not applied.
  explicit SqlitePrefStore(std::string path, SqlitePrefStoreOptions options = {});
  // Everything applied and flushed, a checkpoint, and the file is closed.
  ~SqlitePrefStore() override;
  SqlitePrefStore(const SqlitePrefStore&) = delete;
  SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

  static std::string PathIn(const std::string& dataDir);

  bool HasKey(std::string_view key) const override { return Find(key) != nullptr; }
  const PrefValue* Find(std::string_view key) const override {
    auto it = entries_.find(key);
    return it == entries_.end() || !it->second.live ? nullptr : &it->second.value;
  }
  void Set(std::string_view key, PrefValue value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const override;

  void EndFrame() override;
  void Sync() override;
  // Hands the pending writes over (to the redo log, or to SQLite without the keeper); false
  // when they are still pending. `durable` also waits until they are in the file and on the
  // disk, and is false when that failed.
  bool Commit(bool durable);

  OpenState openState() const { return openState_; }
  bool durable() const { return db_ != nullptr && !options_.readOnly; }
  bool usable() const { return openState_ != OpenState::Refused; }
  // Why the save was refused and what to do about it; empty otherwise.
  const std::string& problem() const { return problem_; }
  // A reader: a game holds the save, so its newest frames may not be in the table yet.
  bool gameRunning() const { return gameRunning_; }
  // Every write handed over and on the disk: Commit(true) with nothing left pending.
  bool Saved() { return Commit(true) && pendingWrites() == 0; }
  // Why the last commit failed; empty when it did not.
  const std::string& lastFailure() const { return lastFailure_; }
  const std::string& path() const { return path_; }
  // Where an unreadable save was moved; empty unless openState() is Recovered.
  const std::string& movedAsideTo() const { return movedAsideTo_; }
  // Writes not handed over yet (they are in memory only).
  size_t pendingWrites() const { return dirty_.size() + (clearAll_ ? 1 : 0); }

  struct Stats {
    uint64_t commits = 0;          // frames handed over
    uint64_t deferredCommits = 0;  // frames kept in memory: the keeper failing, the log full
    uint64_t unloggedCommits = 0;  // frames handed to the keeper without the log (it lagged)
    uint64_t failedCommits = 0;    // transactions that failed (and were retried)
    uint64_t appliedFrames = 0;    // frames in the key table
    uint64_t syncs = 0;            // flushes to the disk
    uint64_t checkpoints = 0;
    uint64_t recoveredFrames = 0;  // frames replayed from the redo log at open
  };
  Stats stats() const;

  // Maintenance, the prefs tool and tests; these may wait for the keeper.
  // "ok" when the file is sound, else SQLite's findings.
  std::string IntegrityCheck();
  // Caps the file at `pages` pages (a full disk, for tests); returns the cap in force.
  int64_t SetMaxPageCount(int64_t pages);
  int64_t PageCount();
  // A full checkpoint that also empties the WAL.
  bool Checkpoint();

 private:
  struct Entry {
    PrefValue value;
    bool live = true;  // false: deleted, and the delete is not handed over yet
    bool dirty = false;
  };
  struct Queued {
    uint64_t seq;
    std::string batch;
  };
  enum class OpenResult { Ok, Unreadable, Refused };

  bool PrepareFolder();
  bool MakeFile();
  OpenResult OpenFile(std::string& problem, int& code);
  bool CheckIdentity(std::string& problem, bool& marked, bool& tables);
  void OpenToRead();
  void Refuse(const std::string& problem);
  bool LoadAll(std::string& problem);
  bool FramesFollow(std::vector<RedoLog::Frame>& frames) const;
  void LayOver(const std::vector<RedoLog::Frame>& frames);
  void ReplayRedoLog();
  void CloseFile();
  void MoveAside();
  void MarkDirty(Entry& entry, const std::string& key);
  void MarkEverythingDirty();
  void BuildBatch();
  void ForgetDirty();
  bool CommitHere(bool durable);
  bool FlushAndWait();
  bool SyncWal();
  void ReportFailure(const std::string& what);
  void ReportKeeper();
  void StartKeeper();
  void StopKeeper();
  void KeeperLoop();
  void CheckpointPasses();

  std::string path_;
  SqlitePrefStoreOptions options_;
  PrefMap<Entry> entries_;
  // The keys version moves on whenever an entry comes, goes, or is found or lost by Find
  // (live); the values version also whenever a live entry's value changes.
  // Keys of entries whose dirty flag is set, in the order first written. Node keys of an
  // unordered_map stay put when it rehashes.
  std::vector<const std::string*> dirty_;
  bool clearAll_ = false;
  std::string batch_;           // reused while a frame's batch is built
  std::vector<Queued> outbox_;  // frames the keeper has not been handed yet (main thread)
  uint64_t seq_ = 0;            // the last frame handed over
  uint64_t openSeq_ = 0;        // the last frame applied when the keeper started

  sqlite3* db_ = nullptr;
  std::mutex dbMutex_;  // the connection: the keeper's during play, anyone's for maintenance
  RedoLog redo_;

  OpenState openState_ = OpenState::Refused;
  std::string problem_;
  bool gameRunning_ = false;
  bool madeFile_ = false;  // the save file did not exist and was made by this store
  std::string movedAsideTo_;
  bool unsynced_ = false;  // without the keeper: committed since the last flush
  bool failing_ = false;   // a failure was logged and has not cleared yet
  std::string lastFailure_;
  bool logFullReported_ = false;
  bool logBroken_ = false;  // a frame went unlogged since the last reset
  Stats stats_;
  std::chrono::steady_clock::time_point lastSync_;
  std::chrono::steady_clock::time_point lastCheckpoint_;  // without the keeper

  // Shared with the keeper, under keeperMutex_.
  std::thread keeper_;
  std::mutex keeperMutex_;
  std::condition_variable keeperWake_;
  std::condition_variable keeperDone_;
  std::vector<Queued> queue_;
  bool stop_ = false;
  uint64_t flushRequested_ = 0;  // flush everything up to this seq
  uint64_t flushedSeq_ = 0;      // applied and on the disk up to here
  uint64_t flushTicket_ = 0;     // one per flush request
  uint64_t failedTicket_ = 0;    // the last request an attempt failed after
  std::string keeperError_;
  std::atomic<uint64_t> appliedSeq_{0};
  std::atomic<uint64_t> keeperFailures_{0};
  std::atomic<uint64_t> keeperSyncs_{0};
  std::atomic<uint64_t> keeperCheckpoints_{0};
  std::atomic<bool> keeperFailing_{false};
  uint64_t reportedFailures_ = 0;
};

}  // namespace platform
