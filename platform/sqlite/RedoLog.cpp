#include "platform/sqlite/RedoLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    problem = path + ": " + std::strerror(errno);
    return false;
  }
  // One game per save: a second one would write its frames over the first one's.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    problem = path + " is in use by another paddock";
    Close();
    return false;
  }
  struct stat st {};
  if (fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) > capacity) capacity = static_cast<size_t>(st.st_size);
  // Blocks allocated now, so that a later append never waits for the file system to find room.
  if (int err = posix_fallocate(fd_, 0, static_cast<off_t>(capacity)); err != 0) {
    problem = path + ": " + std::strerror(err);
    Close();
    return false;
  }
  void* map = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, 0);
  if (map == MAP_FAILED) {
    problem = path + ": " + std::strerror(errno);
    Close();
    return false;
  }
  base_ = static_cast<char*>(map);
  capacity_ = capacity;
  writePos_ = 0;
  epoch_ = NewEpoch();
  return true;
}

void RedoLog::Close() {
  if (base_) munmap(base_, capacity_);
  if (fd_ >= 0) ::close(fd_);
  base_ = nullptr;
  fd_ = -1;
  capacity_ = writePos_ = 0;
}

std::vector<RedoLog::Frame> RedoLog::Recover() {
  std::vector<Frame> frames;
  size_t pos = 0;
  uint32_t epoch = 0;
  while (base_ && pos + kHeader <= capacity_) {
    const char* h = base_ + pos;
    const uint32_t length = Load32(h + 16);
    if (Load32(h) != kMagic || length > capacity_ - pos - kHeader) break;
    const uint64_t seq = Load64(h + 8);
    if (Load32(h + 20) != RecordCrc(h, h + kHeader, length)) break;
    if (frames.empty())
      epoch = Load32(h + 4);
    else if (Load32(h + 4) != epoch || seq != frames.back().seq + 1)
      break;
    frames.push_back({seq, std::string_view(h + kHeader, length)});
    pos += Align8(kHeader + length);
  }
  writePos_ = pos;
  if (!frames.empty()) epoch_ = epoch;
  return frames;
}

bool RedoLog::Fits(size_t batchSize) const { return Align8(kHeader + batchSize) <= capacity_; }

bool RedoLog::Append(uint64_t seq, std::string_view batch) {
  if (!base_ || Align8(kHeader + batch.size()) > capacity_ - writePos_) return false;
  char* h = base_ + writePos_;
  std::memcpy(h + kHeader, batch.data(), batch.size());
  Store32(h + 4, epoch_);
  Store64(h + 8, seq);
  Store32(h + 16, static_cast<uint32_t>(batch.size()));
  Store32(h + 20, RecordCrc(h, h + kHeader, batch.size()));
  Store32(h, kMagic);
  writePos_ += Align8(kHeader + batch.size());
  return true;
}

void RedoLog::Reset() {
  writePos_ = 0;
  epoch_ = NewEpoch();
}

uint32_t RedoLog::NewEpoch() {
  static std::mt19937 rng(static_cast<uint32_t>(std::random_device{}()) ^
                          static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  uint32_t e;
  do e = rng();
  while (e == epoch_);
  return e;
}

}  // namespace platform
