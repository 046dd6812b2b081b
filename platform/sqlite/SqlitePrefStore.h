// The durable preference store: one SQLite file in the data directory.
//
// Every key is loaded at open and reads are served from memory. Writes mark their key dirty;
// EndFrame commits the dirty keys of the frame in one transaction (WAL journal,
// synchronous=NORMAL: a killed process loses nothing that was committed). Sync, and EndFrame
// once the sync interval has passed, also flush the WAL to the disk, so a power cut loses at
// most that interval. WAL checkpoints run on a thread of their own, never in a frame.
//
// Failures never reach the game: a file that cannot be opened or is corrupt is moved aside
// (never deleted) and a fresh save starts; a commit that fails (a full disk, an I/O error)
// is logged, rolled back and retried at the next frame with every unsaved write kept.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MemoryPrefStore.h"
#include "platform/Prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct SqlitePrefStoreOptions {
  // Longest stretch of play whose commits may sit in the OS cache only.
  std::chrono::milliseconds syncInterval{5000};
  // How often, at most, the checkpoint thread is woken while the game commits.
  std::chrono::milliseconds checkpointInterval{1000};
  // False: checkpoints run only in Sync and at close, on the caller's thread.
  bool backgroundCheckpoint = true;
};

class SqlitePrefStore final : public PrefStore {
 public:
  static constexpr const char* kFileName = "prefs.db";

  enum class OpenState {
    Opened,       // an existing save
    Created,      // no save yet: a fresh one
    Recovered,    // the save was unreadable: moved aside, a fresh one started
    Unavailable,  // no file could be opened: this run keeps its values in memory only
  };

  // Opens (or creates) the save at `path`, creating its folder.
  explicit SqlitePrefStore(std::string path, SqlitePrefStoreOptions options = {});
  // The final synced commit, a checkpoint, and the file is closed.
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
  // Commits the pending writes now; false when they are still pending. `durable` also
  // flushes the WAL to the disk.
  bool Commit(bool durable);

  OpenState openState() const { return openState_; }
  bool durable() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }
  // Where an unreadable save was moved; empty unless openState() is Recovered.
  const std::string& movedAsideTo() const { return movedAsideTo_; }
  size_t pendingWrites() const { return dirty_.size() + (clearAll_ ? 1 : 0); }

  struct Stats {
    uint64_t commits = 0;
    uint64_t failedCommits = 0;
    uint64_t syncs = 0;
    uint64_t checkpoints = 0;
  };
  Stats stats() const;

  // Maintenance, the prefs tool and tests.
  // "ok" when the file is sound, else SQLite's findings.
  std::string IntegrityCheck();
  // Caps the file at `pages` pages (a full disk, for tests); returns the cap in force.
  int64_t SetMaxPageCount(int64_t pages);
  int64_t PageCount();
  // A full checkpoint on the calling thread that also empties the WAL.
  bool Checkpoint();

 private:
  struct Entry {
    PrefValue value;
    bool live = true;   // false: deleted, and the delete is not committed yet
    bool dirty = false;
  };
  enum class OpenResult { Ok, Unreadable, Failed };

  OpenResult OpenFile(std::string& problem);
  bool LoadAll(std::string& problem);
  void CloseFile();
  void MoveAside();
  void MarkDirty(Entry& entry, const std::string& key);
  bool SyncWal();
  void ReportFailure(const std::string& what);
  void StartCheckpointer();
  void StopCheckpointer();
  void CheckpointerLoop();
  void RequestCheckpoint();

  std::string path_;
  SqlitePrefStoreOptions options_;
  PrefMap<Entry> entries_;
  // Keys of entries whose dirty flag is set, in the order first written. Node keys of an
  // unordered_map stay put when it rehashes.
  std::vector<const std::string*> dirty_;
  bool clearAll_ = false;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* eraseAll_ = nullptr;

  OpenState openState_ = OpenState::Unavailable;
  std::string movedAsideTo_;
  bool unsynced_ = false;  // committed since the last flush of the WAL
  bool failing_ = false;   // the last commit failed; its error was logged
  std::string lastFailure_;
  Stats stats_;
  std::chrono::steady_clock::time_point lastSync_;
  std::chrono::steady_clock::time_point lastCheckpointRequest_;

  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool checkpointRequested_ = false;
  bool checkpointStop_ = false;
  std::atomic<uint64_t> backgroundCheckpoints_{0};
};

}  // namespace platform
