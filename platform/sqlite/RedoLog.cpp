/*
 * Keeps a run of checksummed records in a locked, memory-mapped file, so that frames not yet in
 * the database can be read back after a crash. Lock must succeed before Map, and Recover belongs
 * between Map and the first Append: it moves writePos_ past the records found and takes over their
 * epoch. Append copies records in at writePos_, and Reset rewinds it under another epoch. Parse
 * decides where a run ends, for Recover as for ReadRun, which reads without mapping.
 */
#include "platform/sqlite/RedoLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace platform {

namespace {

constexpr uint32_t kMagic = 0x4b444450;  // "PDDK"
constexpr size_t kHeader = 24;           // magic, epoch, seq, length, crc

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = MakeCrcTable();

// The complements on entry and exit cancel out between calls, so the result for one piece can be
// passed as crc for the next; a new sum starts from 0.
uint32_t Crc32(uint32_t crc, const char* data, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ static_cast<uint8_t>(data[i])) & 0xff] ^ (crc >> 8);
  return ~crc;
}

size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }

void Store32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Store64(char* p, uint64_t v) { std::memcpy(p, &v, 8); }
uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The CRC covers epoch, seq and length as well as the batch: a record is all there or not.
uint32_t RecordCrc(const char* header, const char* payload, size_t length) {
  return Crc32(Crc32(0, header + 4, 16), payload, length);
}

}  // namespace

bool RedoLog::Open(const std::string& path, size_t capacity, std::string& problem) {
  return Lock(path, problem) && Map(capacity, problem);
}

bool RedoLog::Lock(const std::string& path, std::string& problem) {
  Close();
  inUse_ = false;
  error_ = 0;
  // Never through a link: one planted here would have the game write its records over
  // whatever file it points at.
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // O_EXCL tells a file made here from one already there. created_ keeps the answer, since the
  // store unlinks the log of a refused save only if Lock made it.
  fd_ = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  created_ = fd_ >= 0;
  if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path.c_str(), kFlags);
  if (fd_ < 0) {
    error_ = errno;
    problem = path + ": " + (error_ == ELOOP ? "a symbolic link" : std::strerror(error_));
    return false;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = EINVAL;
    problem = path + " is not a regular file";
    Close();
    return false;
  }
  // One game per save: a second one would write its frames over the first one's.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    inUse_ = errno == EWOULDBLOCK;
    error_ = errno;
    problem = inUse_ ? path + " is in use by another paddock" : path + ": " + std::strerror(errno);
    Close();
    return false;
  }
  // A save is the player's own: no one else on the machine reads or writes it.
  if ((st.st_mode & 077) != 0) fchmod(fd_, 0600);
  return true;
}

bool RedoLog::Map(size_t capacity, std::string& problem) {
  if (fd_ < 0) return false;
  if (base_) munmap(base_, capacity_);
  base_ = nullptr;
  cutFrom_ = 0;
  struct stat st {};
  if (fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) > capacity) {
    cutFrom_ = static_cast<size_t>(st.st_size);
    if (ftruncate(fd_, static_cast<off_t>(capacity)) != 0) {
      problem = std::string("cutting the log back: ") + std::strerror(errno);
      return false;
    }
  }
  // Blocks allocated now, so that a later append never waits for the file system to find room.
  if (int err = posix_fallocate(fd_, 0, static_cast<off_t>(capacity)); err != 0) {
    problem = std::strerror(err);
    return false;
  }
  void* map = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, 0);
  if (map == MAP_FAILED) {
    problem = std::strerror(errno);
    return false;
  }
  base_ = static_cast<char*>(map);
  capacity_ = capacity;
  // The run in the file is not looked at here: an Append before Recover would write over it from
  // the start.
  writePos_ = 0;
  epoch_ = NewEpoch();
  return true;
}

void RedoLog::Close() {
  // inUse_, error_, created_ and cutFrom_ are left alone, so a caller can still ask why Lock
  // failed after it has closed the file.
  if (base_) munmap(base_, capacity_);
  if (fd_ >= 0) ::close(fd_);
  base_ = nullptr;
  fd_ = -1;
  capacity_ = writePos_ = 0;
}

std::vector<RedoLog::Frame> RedoLog::Parse(const char* base, size_t size, size_t& end, uint32_t& epoch) {
  std::vector<Frame> frames;
  size_t pos = 0;
  while (base && pos + kHeader <= size) {
    const char* h = base + pos;
    const uint32_t length = Load32(h + 16);
    // The length is checked before the CRC reads that many bytes; the loop condition keeps the
    // subtraction from wrapping.
    if (Load32(h) != kMagic || length > size - pos - kHeader) break;
    const uint64_t seq = Load64(h + 8);
    if (Load32(h + 20) != RecordCrc(h, h + kHeader, length)) break;
    // The first record sets the epoch; a later one must share it and follow by one. After seq 7
    // and 8, a 10 ends the run, and so does a 9 from another epoch.
    if (frames.empty())
      epoch = Load32(h + 4);
    else if (Load32(h + 4) != epoch || seq != frames.back().seq + 1)
      break;
    frames.push_back({seq, std::string_view(h + kHeader, length)});
    pos += Align8(kHeader + length);
  }
  end = pos;
  return frames;
}

std::vector<RedoLog::Frame> RedoLog::Recover() {
  uint32_t epoch = 0;
  std::vector<Frame> frames = Parse(base_, capacity_, writePos_, epoch);
  if (!frames.empty()) epoch_ = epoch;
  return frames;
}

// True with no frames also stands for a missing file and for a busy one; false means the file
// could not be opened or is not a regular one.
bool RedoLog::ReadRun(const std::string& path, size_t maxBytes, std::string& buffer, std::vector<Frame>& frames,
                      bool& busy, std::string& problem) {
  frames.clear();
  busy = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    problem = path + ": " + (errno == ELOOP ? "a symbolic link" : std::strerror(errno));
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) problem = path + " is not a regular file";
  // A shared lock for the moment of reading: refused while a game holds the file.
  if (ok && flock(fd, LOCK_SH | LOCK_NB) != 0) busy = true;
  if (ok && !busy) {
    buffer.assign(std::min(static_cast<size_t>(st.st_size), maxBytes), '\0');
    size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    buffer.resize(done);
    size_t end = 0;
    uint32_t epoch = 0;
    frames = Parse(buffer.data(), buffer.size(), end, epoch);
  }
  ::close(fd);
  return ok;
}

bool RedoLog::Fits(size_t batchSize) const { return Align8(kHeader + batchSize) <= capacity_; }

bool RedoLog::Append(uint64_t seq, std::string_view batch) {
  // The padding counts too: in a log of 64 bytes a batch of 10 takes 40 (34 rounded up), and a
  // second one finds 24 left and is refused.
  if (!base_ || Align8(kHeader + batch.size()) > capacity_ - writePos_) return false;
  char* h = base_ + writePos_;
  std::memcpy(h + kHeader, batch.data(), batch.size());
  Store32(h + 4, epoch_);
  Store64(h + 8, seq);
  Store32(h + 16, static_cast<uint32_t>(batch.size()));
  // The CRC is taken from the mapped header, so epoch, seq and length must be in place by now.
  Store32(h + 20, RecordCrc(h, h + kHeader, batch.size()));
  // Written last: on zeroed space a record cut off by a crash has no magic, and over an older
  // record the CRC gives it away.
  Store32(h, kMagic);
  writePos_ += Align8(kHeader + batch.size());
  return true;
}

void RedoLog::Reset() {
  // Nothing is erased: until the next Append a restart finds the old run again, and the store
  // skips those of its frames that the table already has, by their seq.
  writePos_ = 0;
  epoch_ = NewEpoch();
}

void RedoLog::Truncate() {
  // Unmapped before the file shrinks, since touching a mapped page past its end raises SIGBUS. The
  // descriptor stays open, and the lock with it.
  if (base_) munmap(base_, capacity_);
  base_ = nullptr;
  capacity_ = writePos_ = 0;
  if (fd_ >= 0) [[maybe_unused]]
    const int rc = ftruncate(fd_, 0);
}

uint32_t RedoLog::NewEpoch() {
  static std::mt19937 rng(static_cast<uint32_t>(std::random_device{}()) ^
                          static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  uint32_t e;
  // A repeat of the current epoch is drawn again, or old records further on could pass as part of
  // the new run.
  do e = rng();
  while (e == epoch_);
  return e;
}

}  // namespace platform
