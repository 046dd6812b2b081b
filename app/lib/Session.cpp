#include "app/lib/Session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ads/AdmobManger.h"
#include "app/lib/AutoPlayer.h"
#include "app/lib/CommitJournal.h"
#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "platform/DateTime.h"
#include "platform/MemoryPrefStore.h"
#include "platform/sqlite/SqlitePrefStore.h"
#include "scenes/GameScene.h"
#include "ui/AudioManager.h"
#include "ui/GetDataFromeJson.h"

namespace paddock::app {

namespace {
// A session stands for one run of the app. The game's class-level values start where a new
// process starts them, so that a session after another (the simulator's restarts, tests)
// does not inherit, say, the music gate a video had closed when the last one quit.
void ResetClassLevelValues() {
  AudioManager::IsMusicPlay = true;
  AdmobManger::isBannerShow = false;
  GetDataFromeJson::DataAlredyGet = false;
  BootTime_Managment::IsActive = false;
  Plus_2_Hores_Managment::TimerCounter = 0;
  TwoX_Experience::IsActive = false;
}
}  // namespace

Session::Session(const SessionConfig& config) : config_(config) {
  ResetClassLevelValues();
  content_ = scenes::LoadGameContent(config.contentDir);
  settings_ = scenes::LoadSettings(config.contentDir);
  if (!config.now.empty()) {
    auto start = platform::DateTime::Parse(config.now, platform::Culture::EnUS());
    if (!start) start = platform::DateTime::Parse(config.now);
    if (!start)
      throw UsageError("--now needs a local date and time such as \"12/18/2023 8:27:00 AM\", not \"" + config.now +
                       "\"");
    platform::Clock::SetStart(*start);
  }
  if (config.start) platform::Clock::SetStart(*config.start);
  if (config.sharedPrefs)
    prefs_.reset();
  else if (config.dataDir.empty())
    prefs_ = std::make_unique<platform::MemoryPrefStore>();
  else {
    auto save = std::make_unique<platform::SqlitePrefStore>(platform::SqlitePrefStore::PathIn(config.dataDir));
    // Never a fresh game over a save that could not be opened: the player is told what to do.
    if (!save->usable()) throw SaveError(save->problem());
    save_ = save.get();
    prefs_ = std::move(save);
  }
  if (!config.commitLog.empty()) prefs_ = std::make_unique<CommitJournal>(std::move(prefs_), config.commitLog);
  previousPrefs_ = platform::CurrentPrefs();
  platform::SetCurrentPrefs(config.sharedPrefs ? config.sharedPrefs : prefs_.get());
  world_ = std::make_unique<platform::World>(platform::WorldConfig{
      .seed = config.seed, .screenWidth = config.screenWidth, .screenHeight = config.screenHeight});
  scenes::RegisterScenes(*world_, content_, settings_);
  scenes::UseSimulatedAds(*world_, settings_, config.seed);
  if (!config.autoplay.empty()) {
    platform::GameObject* player = world_->CreateObject("AutoPlayer");
    world_->DontDestroyOnLoad(player);
    autoPlayer_ = player->AddComponent<AutoPlayer>(ParsePolicy(config.autoplay));
  }
  world_->LoadSceneNow(config.startAtGame ? scenes::kGameScene : scenes::kLoadingScene);
}

Session::~Session() {
  Quit();
  world_.reset();
  platform::SetCurrentPrefs(previousPrefs_);
  if (!config_.now.empty() || config_.start) platform::Clock::UseRealClock();
  ResetClassLevelValues();
}

void Session::Step(float frameTime) { world_->Tick(frameTime); }

void Session::RunFor(double seconds, float frameTime) {
  const auto frames = static_cast<long long>(std::llround(seconds / frameTime));
  for (long long f = 0; f < frames && !world_->quitting(); ++f) world_->Tick(frameTime);
}

void Session::Quit() {
  if (quit_) return;
  quit_ = true;
  world_->Quit();
  prefs().Sync();
  if (save_ && !save_->Saved())
    saveProblem_ =
        "the save " + save_->path() + " could not be written (" +
        (save_->lastFailure().empty() ? std::string("the disk did not answer in time") : save_->lastFailure()) +
        "): the changes of this run since its last successful write may be lost. Free some space or "
        "check the disk before playing again.";
}

void RefuseToOverwriteASave(const std::string& target, const std::string& flag, const Options& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path aim = fs::weakly_canonical(target, ec);
  for (const std::string& dir : {options.dataDir, ResolveDataDir(options)}) {
    if (dir.empty()) continue;
    const std::string save = platform::SqlitePrefStore::PathIn(dir);
    for (const char* suffix : {"", "-wal", "-shm", "-redo"}) {
      const fs::path file = save + suffix;
      if ((!aim.empty() && aim == fs::weakly_canonical(file, ec)) || fs::equivalent(target, file, ec))
        throw SaveError(flag + " " + target + " is a file of the save in " + dir +
                        "; writing it would destroy the save: name another file");
    }
  }
  // Any other save too: a game database, or a redo log, starts with its own mark.
  char head[16] = {};
  if (FILE* f = std::fopen(target.c_str(), "rb")) {
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if ((n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0) || (n >= 4 && std::memcmp(head, "PDDK", 4) == 0))
      throw SaveError(flag + " " + target +
                      " is a database or a save's log; writing it could destroy a save: name "
                      "another file");
  }
}

SessionConfig SessionConfigFrom(const Options& options) {
  SessionConfig c;
  c.seed = options.seed;
  c.contentDir = ResolveContentDir(options);
  // The window plays the player's own save; every other mode keeps its game in memory unless
  // a folder is named, so a test or a benchmark never spends the player's coins.
  c.dataDir = options.mode == Mode::Window ? ResolveDataDir(options) : options.dataDir;
  c.now = options.now;
  c.autoplay = options.autoplay;
  c.commitLog = options.commitLog;
  return c;
}

}  // namespace paddock::app
