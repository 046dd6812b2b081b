// A failing disk, for tests: an SQLite VFS laid over the default one that makes chosen reads,
// writes, syncs or truncations of the save or of its journal fail the way a phone's storage
// fails (an I/O error, a full disk). While one is alive it is SQLite's default VFS, so a store
// opened meanwhile goes through it; nothing in the game creates one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class FaultVfs {
 public:
  enum class Op { Read, Write, Sync, Truncate, Open };
  enum class File { Database, Journal, Any };  // Journal: the WAL
  enum class Error { Io, Full, Denied };       // Denied: a permission, a read-only file system

  struct Rule {
    Op op = Op::Write;
    File file = File::Any;
    Error error = Error::Io;
    int skip = 0;    // calls that still succeed before the first failure
    int count = -1;  // failures, then calls succeed again; -1: until Clear
  };

  FaultVfs();
  // Puts the previous default VFS back. Close every store opened through this one first.
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  void Fail(const Rule& rule);
  // The disk works again.
  void Clear();
  // Calls failed so far.
  uint64_t injected() const { return injected_.load(); }

  // For the VFS's own methods: the error code to return for this call, or 0.
  int Check(Op op, bool database, bool journal);

 private:
  struct Armed {
    Rule rule;
    int seen = 0;
    int failed = 0;
  };
  std::mutex mutex_;  // the keeper thread does the writes and syncs
  std::vector<Armed> rules_;
  std::atomic<uint64_t> injected_{0};
  void* vfs_ = nullptr;       // the sqlite3_vfs this object registered
  void* previous_ = nullptr;  // the default before it
};

}  // namespace platform
