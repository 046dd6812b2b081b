// A record of the frames a run has committed, for the crash and power-cut harnesses
// (`paddock --headless ... --commit-log FILE`). It sits in front of the save and forwards
// everything to it; at each commit it writes the frame's changes to the file, with a single
// write(2), before the commit, and one short line after the commit has returned. A line is in
// the file as soon as write returns, so however the process dies, the file says which frames
// the game was told were saved and what each of them wrote.
//
// Text, one record a line, fields split by tabs, texts escaped as in `paddock prefs dump`:
//   open                     the state the run found at start follows, as "s" lines, up to
//   opened NANOS             ... the end of that state (CLOCK_MONOTONIC, nanoseconds)
//   frame N                  the changes of commit N follow, up to
//   end N                    ... all of frame N is written down; it may or may not be saved yet
//   committed N NANOS        the commit of frame N returned (CLOCK_MONOTONIC, nanoseconds)
//   s KEY KIND VALUE         a set; KIND is int, float or string
//   d KEY                    a delete
//   x                        every key deleted
// Frames without changes are not written down. A durable commit (pause, quit) is a frame too.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "platform/Prefs.h"

namespace paddock::app {

class CommitJournal final : public platform::PrefStore {
 public:
  // Writes the opening state of `inner` to a new file at `path` (replacing an old one).
  // A file that cannot be written is logged once and the journal does nothing.
  CommitJournal(std::unique_ptr<platform::PrefStore> inner, const std::string& path);
  ~CommitJournal() override;
  CommitJournal(const CommitJournal&) = delete;
  CommitJournal& operator=(const CommitJournal&) = delete;

  platform::PrefStore& inner() { return *inner_; }

  bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
  const platform::PrefValue* Find(std::string_view key) const override { return inner_->Find(key); }
  void Set(std::string_view key, platform::PrefValue value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void ForEach(const std::function<void(const std::string&, const platform::PrefValue&)>& fn) const override {
    inner_->ForEach(fn);
  }
  void EndFrame() override { Commit(false); }
  void Sync() override { Commit(true); }

  // One entry as the journal (and the harnesses that read it) writes it: "s KEY KIND VALUE".
  static std::string SetLine(const std::string& key, const platform::PrefValue& value);

 private:
  void Commit(bool durable);
  void WriteAll(const std::string& text);

  std::unique_ptr<platform::PrefStore> inner_;
  int fd_ = -1;
  uint64_t frame_ = 0;
  bool clearAll_ = false;
  std::unordered_set<std::string> changed_;
  std::string buffer_;
};

}  // namespace paddock::app
