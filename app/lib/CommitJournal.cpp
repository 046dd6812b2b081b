/*
 * Passes edits straight to the inner store and keeps only the names of the keys touched, reading
 * their final values back when a commit comes. Commit is where EndFrame, Sync and the destructor
 * all meet: it writes the frame's record, lets the inner store save, then writes the closing line.
 * That order must stay, since a record without its closing line has to mean that the save may or
 * may not have happened.
 */
#include "app/lib/CommitJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/lib/PrefText.h"
#include "platform/Log.h"

namespace paddock::app {

using platform::PrefValue;

namespace {

uint64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

std::string CommitJournal::SetLine(const std::string& key, const PrefValue& value) {
  return "s\t" + EscapeLine(key) + "\t" + KindName(platform::KindOf(value)) + "\t" + EscapeLine(ValueText(value)) +
         "\n";
}

CommitJournal::CommitJournal(std::unique_ptr<platform::PrefStore> inner, const std::string& path)
    : inner_(std::move(inner)) {
  // Every write goes through to the inner store, whose versions say when anything changed.
  ShowVersionsOf(*inner_);
  // O_APPEND: each record goes in whole after the one before, even if a reader has the file open.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    platform::Debug::LogError("the commit log " + path + " cannot be written (" + std::strerror(errno) +
                              "); no commits are recorded");
    return;
  }
  std::string text = "open\n";
  inner_->ForEach([&](const std::string& key, const PrefValue& value) { text += SetLine(key, value); });
  text += "opened\t" + std::to_string(MonotonicNanos()) + "\n";
  WriteAll(text);
}

CommitJournal::~CommitJournal() {
  // Edits made since the last commit would otherwise reach the save on closing without a record in
  // the journal.
  Commit(true);
  // The save closes first: its last commit is one the journal has seen.
  inner_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void CommitJournal::Set(std::string_view key, PrefValue value) {
  inner_->Set(key, std::move(value));
  changed_.emplace(key);
}

void CommitJournal::DeleteKey(std::string_view key) {
  inner_->DeleteKey(key);
  changed_.emplace(key);
}

void CommitJournal::DeleteAll() {
  inner_->DeleteAll();
  // Edits made earlier in the frame no longer matter, so their names go. Keys set after this are
  // collected afresh and land below the "x" line, in the order things happened.
  changed_.clear();
  clearAll_ = true;
}

void CommitJournal::Commit(bool durable) {
  const bool changes = clearAll_ || !changed_.empty();
  if (changes && fd_ >= 0) {
    const std::string n = std::to_string(++frame_);
    buffer_ = "frame\t" + n + "\n";
    if (clearAll_) buffer_ += "x\n";
    // Sorted, so two runs of one seed write the same file.
    std::vector<const std::string*> keys;
    keys.reserve(changed_.size());
    for (const auto& key : changed_) keys.push_back(&key);
    std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
    for (const std::string* key : keys) {
      // Only the last state of a key counts: set twice in a frame it gives one "s" line, set and
      // then deleted a "d" line.
      if (const PrefValue* value = inner_->Find(*key))
        buffer_ += SetLine(*key, *value);
      else
        buffer_ += "d\t" + EscapeLine(*key) + "\n";
    }
    buffer_ += "end\t" + n + "\n";
    WriteAll(buffer_);
  }
  changed_.clear();
  clearAll_ = false;
  if (durable)
    inner_->Sync();
  else
    inner_->EndFrame();
  if (changes && fd_ >= 0)
    WriteAll("committed\t" + std::to_string(frame_) + "\t" + std::to_string(MonotonicNanos()) + "\n");
}

void CommitJournal::WriteAll(const std::string& text) {
  size_t done = 0;
  // A short write goes on from where it stopped. After a failure fd_ is -1, which ends recording
  // while edits and commits still reach the inner store.
  while (fd_ >= 0 && done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      platform::Debug::LogError(std::string("the commit log cannot be written (") + std::strerror(errno) +
                                "); no more commits are recorded");
      ::close(fd_);
      fd_ = -1;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace paddock::app
