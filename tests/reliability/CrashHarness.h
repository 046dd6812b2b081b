// What the crash and power-cut harnesses share: starting the real program headless with a
// commit log, killing it, reading the save it left and the log it wrote, and telling how the
// save compares with the frames the program committed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Prefs.h"

namespace paddock::reliability {

using State = std::map<std::string, platform::PrefValue, std::less<>>;

struct Change {
  enum class Op { Set, Delete, Clear };
  Op op = Op::Set;
  std::string key;
  platform::PrefValue value;
};

struct JournalFrame {
  uint64_t n = 0;
  std::vector<Change> changes;
  bool committed = false;  // its commit returned
  uint64_t committedNanos = 0;
};

// A commit log as the killed program left it; a record cut off by the kill is left out.
struct Journal {
  bool opened = false;  // the opening state is all there
  State start;
  uint64_t openedNanos = 0;
  std::vector<JournalFrame> frames;  // whole frames only; the last may be uncommitted
  std::string problem;               // a line that is not a record (never cut-off ones)
  uint64_t LastCommitted() const;
};
Journal ReadJournal(const std::string& path);

// The save in `dataDir` as the next run sees it.
struct Save {
  std::string openState;  // "Opened", "Created", "Recovered", "Unavailable"
  std::string integrity;  // PRAGMA integrity_check of the file as the kill left it
  State state;            // after the redo log of the killed run is replayed
  uint64_t recoveredFrames = 0;
};
Save ReadSave(const std::string& dataDir);

struct Verdict {
  uint64_t lastCommitted = 0;
  bool matched = false;       // the save equals the state after some frame (or at start)
  uint64_t matchedFrame = 0;  // the latest such frame; 0 is the opening state
  // Keys whose saved value differs from the state after the last committed frame, when the
  // save holds neither that state nor the one after the frame in progress.
  size_t lostWrites = 0;
  // Play lost, in real time: from the commit of the last frame the save holds (or the start)
  // to the last commit.
  double lostSeconds = 0;
  bool LostNothing() const { return matched && matchedFrame >= lastCommitted; }
};
Verdict Compare(const Journal& journal, const State& saved);

std::string Describe(const State& state, size_t limit = 8);
// Keys that differ, with both values; for failure messages.
std::string Difference(const State& expected, const State& actual, size_t limit = 8);

// The program, headless with the greedy player, on `dataDir`, writing `journal`. Its output
// goes to `logFile`. `env` entries ("NAME=value") are added to the environment.
pid_t StartGame(const std::string& dataDir, const std::string& journal, const std::string& logFile, uint64_t seed,
                const std::vector<std::string>& env = {});
// Waits until the program has committed at least one frame; false (and the log) if it
// ended first or nothing came within `timeoutSeconds`.
bool WaitForFirstCommit(pid_t child, const std::string& journal, double timeoutSeconds, std::string& why);
// SIGKILL; true when the program was still running, so the kill is what ended it.
bool Kill(pid_t child);

// A count from the environment (by-hand runs ask for more cycles), else `fallback`.
int CyclesFromEnv(const char* name, int fallback);
std::string ReadFile(const std::string& path);
std::string MakeTempDir(const std::string& prefix);

}  // namespace paddock::reliability
