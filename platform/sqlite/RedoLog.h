// The redo log beside the save: a memory-mapped file the main thread appends each frame's
// batch to. Appending is a copy into the page cache, no system call, and the page cache
// outlives the process, so a frame is safe from a crash the moment EndFrame returns; the
// keeper thread then applies it to SQLite at its own pace.
//
// Records (little-endian, 8-byte aligned): magic, epoch, seq, length, CRC-32 of all of it,
// the batch. A run is the records from the start of the file with one epoch and consecutive
// seqs; Reset starts a new run under a new epoch, so what an older run left behind never
// reads as part of the new one, and a torn record (a power cut) ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RedoLog {
 public:
  static constexpr size_t kDefaultCapacity = 4u << 20;

  struct Frame {
    uint64_t seq;
    std::string_view batch;  // a view into the mapping, valid until the next Append or Reset
  };

  RedoLog() = default;
  ~RedoLog() { Close(); }
  RedoLog(const RedoLog&) = delete;
  RedoLog& operator=(const RedoLog&) = delete;

  // Lock, then Map.
  bool Open(const std::string& path, size_t capacity, std::string& problem);
  // Opens the file (made if missing, mode 0600, never through a symbolic link) and takes
  // the one-game-per-save lock on it. False, with a reason, when not; inUse() then says
  // whether another process holds the lock, error() the errno of a failed open.
  bool Lock(const std::string& path, std::string& problem);
  // Maps the locked file, made `capacity` bytes with its blocks allocated. A longer file is
  // cut back to `capacity` first: no run of this log is longer, and nothing past it is read.
  // False, with the lock still held, when the file cannot be mapped (a full disk).
  bool Map(size_t capacity, std::string& problem);
  void Close();
  bool open() const { return base_ != nullptr; }
  bool locked() const { return fd_ >= 0; }
  bool inUse() const { return inUse_; }
  int error() const { return error_; }
  // Lock made the file (it was not there before).
  bool created() const { return created_; }
  // The size the file had before Map cut it back; 0 when it was not longer than the log.
  size_t cutFrom() const { return cutFrom_; }

  // For a reader beside the game (the prefs tool): the run the file at `path` holds, read
  // (at most `maxBytes` of it) without taking the lock and without creating anything. The
  // frames view into `buffer`. `busy` is set when a game holds the lock: its log is then
  // its own, and the caller should not trust it to be whole.
  static bool ReadRun(const std::string& path, size_t maxBytes, std::string& buffer, std::vector<Frame>& frames,
                      bool& busy, std::string& problem);

  // The run the file holds, oldest first. Appends continue after it.
  std::vector<Frame> Recover();
  // False when the record does not fit; nothing is written then.
  bool Append(uint64_t seq, std::string_view batch);
  // Starts a new, empty run: call once every frame of the current run is applied.
  void Reset();
  // Empties the file (its run belonged to a save that was moved aside); Map again to use it.
  void Truncate();

  size_t used() const { return writePos_; }
  size_t capacity() const { return capacity_; }
  // Room for a batch of this size, even in an empty log.
  bool Fits(size_t batchSize) const;

 private:
  uint32_t NewEpoch();
  // The run of records from the start of `base`; `end` is where it stops.
  static std::vector<Frame> Parse(const char* base, size_t size, size_t& end, uint32_t& epoch);

  int fd_ = -1;
  bool inUse_ = false;
  bool created_ = false;
  int error_ = 0;
  size_t cutFrom_ = 0;
  char* base_ = nullptr;
  size_t capacity_ = 0;
  size_t writePos_ = 0;
  uint32_t epoch_ = 0;
};

}  // namespace platform
