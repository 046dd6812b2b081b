// One run of the game: content, save, world and scenes, stepped at a fixed frame time.
// The headless runner, the screenshot, the window and the simulator all drive the game
// through this, so they run the same code in the same order.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/lib/Options.h"
#include "platform/DateTime.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "scenes/Content.h"

namespace platform {
class SqlitePrefStore;
}

namespace paddock::app {

class AutoPlayer;

// A command-line value the session cannot use (exit code 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The save cannot be used as it is, or a file the run would write is one of a save (exit
// code 1); the message says what to do. Nothing of the save was changed.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws SaveError when `target` (the file a flag names) is a file of the save in `dataDir`
// or of the default one, or any game database or redo log: writing it would destroy a save.
void RefuseToOverwriteASave(const std::string& target, const std::string& flag, const Options& options);

struct SessionConfig {
  uint64_t seed = 1;
  std::string contentDir;
  std::string dataDir;  // empty: keep the save in memory only
  std::string now;      // "M/d/yyyy h:mm:ss tt", empty: the real clock
  // The simulator restarts the game on one save with the clock moved on: it passes the
  // store (kept by the caller, outliving the session) and the moment to start at.
  platform::PrefStore* sharedPrefs = nullptr;
  std::optional<platform::DateTime> start;
  std::string autoplay;   // idle, greedy, casual, or empty
  std::string commitLog;  // non-empty: every commit is written down there (see CommitJournal)
  int screenWidth = 1080;
  int screenHeight = 1920;
  bool startAtGame = false;  // skip the loading scene
};

class Session {
 public:
  // Loads the content (throws scenes::ContentError) and opens the save.
  explicit Session(const SessionConfig& config);
  ~Session();

  platform::World& world() { return *world_; }
  platform::PrefStore& prefs() { return config_.sharedPrefs ? *config_.sharedPrefs : *prefs_; }
  const scenes::GameContent& content() const { return content_; }
  const scenes::Settings& settings() const { return settings_; }
  AutoPlayer* autoPlayer() { return autoPlayer_; }

  void Step(float frameTime);
  // Runs whole frames until `seconds` of simulated time have passed since the start.
  void RunFor(double seconds, float frameTime);
  // The quit notice, the teardown and the last durable commit.
  void Quit();
  // After Quit: empty when every change of the run reached the disk, else what went wrong.
  const std::string& saveProblem() const { return saveProblem_; }

 private:
  SessionConfig config_;
  scenes::GameContent content_;
  scenes::Settings settings_;
  std::unique_ptr<platform::PrefStore> prefs_;
  platform::SqlitePrefStore* save_ = nullptr;  // the durable store inside prefs_, if any
  std::string saveProblem_;
  platform::PrefStore* previousPrefs_ = nullptr;
  std::unique_ptr<platform::World> world_;
  AutoPlayer* autoPlayer_ = nullptr;
  bool quit_ = false;
};

SessionConfig SessionConfigFrom(const Options& options);

}  // namespace paddock::app
