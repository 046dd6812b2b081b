/*
 * Runs the game as a child process, kills it, and works out from its commit log how much of the
 * committed play the save still holds. StartGame forks the child, WaitForFirstCommit polls the
 * log, and Kill ends and reaps the process. After that ReadJournal turns the log into an opening
 * state and a list of frames, and ReadSave reads the database. Compare replays the frames over the
 * opening state and looks for the latest point that equals the save. Describe and Difference put
 * states into words for failure messages.
 */
#include "reliability/CrashHarness.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "app/lib/CommitJournal.h"
#include "app/lib/PrefText.h"
#include "platform/sqlite/SqlitePrefStore.h"

namespace paddock::reliability {

namespace fs = std::filesystem;
using app::CommitJournal;
using platform::PrefValue;
using platform::SqlitePrefStore;

namespace {

// Empty fields are kept and there is at least one part even for an empty line, so callers may read
// parts[0] unchecked. The parts are views into the line and live no longer than its text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

// The whole text must be the number: "12" passes, while "", "12x", " 12" and a value too large for
// T fail. Ignore `out` after a failure, since "12x" still stores 12 in it.
template <typename T>
bool Number(std::string_view text, T& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// One s, d or x line; false when it is none of them.
bool ParseChange(std::string_view line, Change& change) {
  const auto parts = SplitTabs(line);
  if (parts[0] == "x" && parts.size() == 1) {
    change = {Change::Op::Clear, {}, {}};
    return true;
  }
  if (parts[0] == "d" && parts.size() == 2) {
    // Unescaping comes after the split, so an escape inside a key cannot create a field boundary.
    change = {Change::Op::Delete, app::UnescapeLine(parts[1]), {}};
    return true;
  }
  // A set has four fields: s, key, type and value, as in s, Money, int, 5. The type decides which
  // alternative the value is stored as.
  if (parts[0] != "s" || parts.size() != 4) return false;
  change = {Change::Op::Set, app::UnescapeLine(parts[1]), {}};
  const std::string value = app::UnescapeLine(parts[3]);
  if (parts[2] == "int") {
    int32_t i;
    if (!Number(value, i)) return false;
    change.value = i;
  } else if (parts[2] == "float") {
    float f;
    if (!Number(value, f)) return false;
    change.value = f;
  } else if (parts[2] == "string") {
    change.value = value;
  } else {
    return false;
  }
  return true;
}

// Numbers carry their type because an int 1 and a float 1 are different values. Floats print with
// the stream's default six digits, so two close ones can look alike in a message.
std::string ValueText(const PrefValue& value) {
  if (auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i) + " (int)";
  if (auto* f = std::get_if<float>(&value)) {
    std::ostringstream s;
    s << *f << " (float)";
    return s.str();
  }
  return "\"" + std::get<std::string>(value) + "\"";
}

// Tracks how many keys of a running state differ from a target, one change at a time, so a
// long log is compared with the save in one pass.
class Mismatch {
 public:
  Mismatch(State state, const State& target) : state_(std::move(state)), target_(target) { Recount(); }
  size_t count() const { return count_; }
  const State& state() const { return state_; }

  // Only the changed key can alter the count, so it is compared before and after the change. With
  // a target of a=1 and a state of a=2, setting a to 1 takes the count from 1 to 0. A clear
  // touches every key and needs a full recount.
  void Apply(const Change& c) {
    if (c.op == Change::Op::Clear) {
      state_.clear();
      Recount();
      return;
    }
    const bool before = Same(c.key);
    if (c.op == Change::Op::Set)
      state_.insert_or_assign(c.key, c.value);
    else
      state_.erase(c.key);
    const bool after = Same(c.key);
    if (before && !after) ++count_;
    if (!before && after) --count_;
  }

 private:
  bool Same(const std::string& key) const {
    auto a = state_.find(key);
    auto b = target_.find(key);
    // A key absent from both sides counts as equal, and a key on one side only as different.
    if (a == state_.end() || b == target_.end()) return (a == state_.end()) == (b == target_.end());
    return a->second == b->second;
  }
  // The second loop adds only keys the state lacks, so none is counted twice. State a=1, b=2
  // against target b=3, c=4 gives 3: a and b from the first loop, c from the second.
  void Recount() {
    count_ = 0;
    for (auto& [key, value] : state_) count_ += !Same(key);
    for (auto& [key, value] : target_) count_ += !state_.contains(key);
  }

  State state_;
  // Held by reference, so the target must outlive this object and stay unchanged, or the running
  // count no longer fits it.
  const State& target_;
  size_t count_ = 0;
};

}  // namespace

// Returns 0 when nothing was committed, the same number that stands for the opening state in a
// Verdict.
uint64_t Journal::LastCommitted() const {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (it->committed) return it->n;
  return 0;
}

// The log reads as open, the opening changes, opened with a time, then for each frame its number,
// its changes, an end line and perhaps a committed line. `in` holds the current section, and a
// record in the wrong section is reported as a problem. A frame joins the list only at its end
// line, so one cut off halfway is dropped. A missing file reads as empty text and gives an
// unopened journal without a problem.
Journal ReadJournal(const std::string& path) {
  Journal journal;
  const std::string text = ReadFile(path);
  enum class In { Nothing, Opening, Frame } in = In::Nothing;
  JournalFrame frame;
  size_t pos = 0;
  auto fail = [&](std::string_view line) {
    // Only the first bad line is kept, since later ones may merely follow from it.
    if (journal.problem.empty()) journal.problem = "not a record: \"" + std::string(line) + "\"";
  };
  // A line without its line break is the one the kill cut off.
  for (size_t eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1) {
    const std::string_view line(text.data() + pos, eol - pos);
    const auto parts = SplitTabs(line);
    if (in == In::Nothing && line == "open") {
      in = In::Opening;
    } else if (in == In::Opening && parts[0] == "opened" && parts.size() == 2 &&
               Number(parts[1], journal.openedNanos)) {
      journal.opened = true;
      in = In::Nothing;
    } else if (in == In::Nothing && parts[0] == "frame" && parts.size() == 2 && Number(parts[1], frame.n)) {
      frame.changes.clear();
      frame.committed = false;
      in = In::Frame;
    } else if (in == In::Frame && parts[0] == "end" && parts.size() == 2) {
      journal.frames.push_back(frame);
      in = In::Nothing;
    } else if (in == In::Nothing && parts[0] == "committed" && parts.size() == 3) {
      uint64_t n = 0, nanos = 0;
      // A commit must name the frame just ended: after frame 6, a committed line for 7 is a
      // problem.
      if (!Number(parts[1], n) || !Number(parts[2], nanos) || journal.frames.empty() || journal.frames.back().n != n)
        fail(line);
      else
        journal.frames.back().committed = true, journal.frames.back().committedNanos = nanos;
    } else {
      Change change;
      if (in == In::Nothing || !ParseChange(line, change))
        fail(line);
      else if (in == In::Opening)
        journal.start.insert_or_assign(change.key, change.value);
      else
        frame.changes.push_back(std::move(change));
    }
  }
  return journal;
}

// The inner block closes the raw store before the second one opens the same file. That second
// opening can change the file, so the integrity result describes what the kill left only on the
// first call after it.
Save ReadSave(const std::string& dataDir) {
  Save save;
  const std::string path = SqlitePrefStore::PathIn(dataDir);
  {
    // The file as the kill left it, before anything of the redo log is applied to it.
    SqlitePrefStore raw(path, {.background = false});
    switch (raw.openState()) {
      case SqlitePrefStore::OpenState::Opened:
        save.openState = "Opened";
        break;
      case SqlitePrefStore::OpenState::Created:
        save.openState = "Created";
        break;
      case SqlitePrefStore::OpenState::Recovered:
        save.openState = "Recovered";
        break;
      case SqlitePrefStore::OpenState::Refused:
        save.openState = "Refused: " + raw.problem();
        break;
    }
    save.integrity = raw.IntegrityCheck();
  }
  // As the game opens it: what the killed run logged but had not applied is replayed.
  SqlitePrefStore store(path);
  store.ForEach([&](const std::string& key, const PrefValue& value) { save.state.emplace(key, value); });
  save.recoveredFrames = store.stats().recoveredFrames;
  return save;
}

Verdict Compare(const Journal& journal, const State& saved) {
  Verdict v;
  v.lastCommitted = journal.LastCommitted();
  Mismatch running(journal.start, saved);
  if (running.count() == 0) v.matched = true;
  State atLastCommit = journal.start;
  for (const JournalFrame& f : journal.frames) {
    for (const Change& c : f.changes) running.Apply(c);
    if (f.n == v.lastCommitted) atLastCommit = running.state();
    // A later match replaces an earlier one, so frames that change nothing still move the match
    // forward. The unfinished last frame may match too, because its commit can reach the disk
    // before the log says so.
    if (running.count() == 0) {
      v.matched = true;
      v.matchedFrame = f.n;
    }
  }
  if (v.LostNothing()) return v;
  size_t lost = 0;
  for (auto& [key, value] : atLastCommit) {
    auto it = saved.find(key);
    lost += it == saved.end() || it->second != value;
  }
  // Keys the save has but should not, such as one whose deletion was lost, count as lost writes as
  // well.
  for (auto& [key, value] : saved) lost += !atLastCommit.contains(key);
  v.lostWrites = lost;
  // Everything after the last frame the save holds counts as lost, even play that wrote nothing.
  uint64_t keptNanos = journal.openedNanos, lastNanos = journal.openedNanos;
  for (const JournalFrame& f : journal.frames) {
    if (!f.committed) continue;
    if (v.matched && f.n == v.matchedFrame) keptNanos = f.committedNanos;
    lastNanos = f.committedNanos;
  }
  // With the opening at 1 s, commits at 2, 3 and 4 s and a match at the second frame, 1 s is lost.
  // Without a match the kept time stays at the opening and 3 s are lost. The subtraction is
  // unsigned, so it relies on log times that do not run backwards.
  v.lostSeconds = static_cast<double>(lastNanos - keptNanos) / 1e9;
  return v;
}

std::string Describe(const State& state, size_t limit) {
  std::string out = std::to_string(state.size()) + " keys";
  size_t n = 0;
  for (auto& [key, value] : state) {
    // The old n is compared and then raised, so n is 1 while the first key is written and picks
    // the colon.
    if (n++ == limit) {
      out += ", ...";
      break;
    }
    out += (n == 1 ? ": " : ", ") + key + "=" + ValueText(value);
  }
  return out;
}

std::string Difference(const State& expected, const State& actual, size_t limit) {
  std::string out;
  size_t n = 0;
  auto add = [&](const std::string& key, const std::string& e, const std::string& a) {
    // n goes on counting past the limit, so ten differences with a limit of 8 list eight and end
    // with "2 more".
    if (n++ < limit) out += "\n  " + key + ": expected " + e + ", saved " + a;
  };
  for (auto& [key, value] : expected) {
    auto it = actual.find(key);
    if (it == actual.end())
      add(key, ValueText(value), "nothing");
    else if (it->second != value)
      add(key, ValueText(value), ValueText(it->second));
  }
  for (auto& [key, value] : actual)
    if (!expected.contains(key)) add(key, "nothing", ValueText(value));
  if (n > limit) out += "\n  ... " + std::to_string(n - limit) + " more";
  return out;
}

// Returns the result of fork, and a started child is the caller's to reap through Kill or
// WaitForFirstCommit.
pid_t StartGame(const std::string& dataDir, const std::string& journal, const std::string& logFile, uint64_t seed,
                const std::vector<std::string>& env) {
  // Everything the child needs is built before the fork.
  std::vector<std::string> args = {PADDOCK_BINARY, "--headless", "--seconds",    "10000000",
                                   "--autoplay",   "greedy",     "--seed",       std::to_string(seed),
                                   "--data-dir",   dataDir,      "--commit-log", journal};
  // These pointers lead into the strings of `args`, which must not change or go away before the
  // exec. Allocating after the fork could deadlock if another thread held the heap lock at that
  // moment.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // An entry of `env` replaces the inherited one of its name: the child reads the first.
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    // Names are compared up to the equals sign, so A=1 replaces an inherited A=0 but leaves AB=0
    // alone.
    for (auto& mine : env) replaced = replaced || nameOf(mine) == nameOf(*e);
    if (!replaced) environment.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The last run's log would read as this one's first commit.
  std::error_code ec;
  fs::remove(journal, ec);
  const pid_t child = fork();
  if (child != 0) return child;
  const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log >= 0) {
    // Descriptors made by dup2 stay open across the exec, while the original closes through
    // O_CLOEXEC.
    dup2(log, 1);
    dup2(log, 2);
  }
  execve(argv[0], argv.data(), envp.data());
  // Reached only when the exec failed. _exit skips the exit handlers and stream buffers copied
  // from the parent, which would otherwise run or be written twice.
  _exit(127);
}

// On false the child has already been reaped, so its pid must not be used again; on true it is
// still the caller's to end. `why` is set only on false.
bool WaitForFirstCommit(pid_t child, const std::string& journal, double timeoutSeconds, std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // The leading line break ties the match to the start of a record. The log is read before the
    // child is checked, so a game that committed and then ended still counts.
    if (ReadFile(journal).find("\ncommitted\t") != std::string::npos) return true;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      why = "the game ended before it committed a frame (status " + std::to_string(status) + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  why = "the game committed nothing within " + std::to_string(timeoutSeconds) + " s";
  Kill(child);
  return false;
}

// The first waitpid catches a child that had already ended. One that ends just before the signal
// arrives keeps its own exit status, so the last line returns false for it too.
bool Kill(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == child) return false;
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int CyclesFromEnv(const char* name, int fallback) {
  const char* text = std::getenv(name);
  int n = 0;
  // Unset, "0", "-3" and "20x" all give the fallback; "20" gives 20.
  return text && Number(std::string_view(text), n) && n > 0 ? n : fallback;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable string. The caller
  // has to remove the directory.
  return mkdtemp(pattern.data());
}

}  // namespace paddock::reliability
