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

  // Maps the file (made `capacity` bytes, blocks allocated). False, with a reason, when not.
  bool Open(const std::string& path, size_t capacity, std::string& problem);
  void Close();
  bool open() const { return base_ != nullptr; }

  // The run the file holds, oldest first. Appends continue after it.
  std::vector<Frame> Recover();
  // False when the record does not fit; nothing is written then.
  bool Append(uint64_t seq, std::string_view batch);
  // Starts a new, empty run: call once every frame of the current run is applied.
  void Reset();

  size_t used() const { return writePos_; }
  size_t capacity() const { return capacity_; }
  // Room for a batch of this size, even in an empty log.
  bool Fits(size_t batchSize) const;

 private:
  uint32_t NewEpoch();

  int fd_ = -1;
  char* base_ = nullptr;
  size_t capacity_ = 0;
  size_t writePos_ = 0;
  uint32_t epoch_ = 0;
};

}  // namespace platform
