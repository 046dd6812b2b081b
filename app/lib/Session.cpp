#include "app/lib/Session.h"

#include <cmath>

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
  else
    prefs_ = std::make_unique<platform::SqlitePrefStore>(platform::SqlitePrefStore::PathIn(config.dataDir));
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
}

SessionConfig SessionConfigFrom(const Options& options) {
  SessionConfig c;
  c.seed = options.seed;
  c.contentDir = ResolveContentDir(options);
  c.dataDir = ResolveDataDir(options);
  c.now = options.now;
  c.autoplay = options.autoplay;
  c.commitLog = options.commitLog;
  return c;
}

}  // namespace paddock::app
