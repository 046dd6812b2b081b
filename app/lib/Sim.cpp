/*
 * Plays the game headless in simulated time and turns what happens into milestones, purchase
 * times, samples, files and a printed summary. RunSim builds the configuration and hands over to
 * RunSeeds, or calls RunSimulation itself, which steps one Session after another over a single
 * shared preference store. Between steps a Recorder compares the game's stored state with its last
 * look and appends the differences to the SimResult, all stamped with calendar time, hours away
 * included. CheckBalance, LongestWall and the writers then work from that result alone, and
 * several of them rely on its lists being in time order.
 */
#include "app/lib/Sim.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>

#include "app/lib/AutoPlayer.h"
#include "app/lib/Csv.h"
#include "app/lib/Session.h"
#include "app/lib/SimChart.h"
#include "app/lib/SimGoals.h"
#include "core/GameManager.h"
#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "scenes/Content.h"
#include "tracks/MapManagment.h"

namespace paddock::app {

namespace {

// The position in this list becomes the mark's kind number in the progress picture, and with it
// the lane, colour and legend place. The texts have to match those given to Recorder::Add: a kind
// not listed here still reaches milestones.csv but gets no mark.
constexpr const char* kMilestoneKinds[] = {"track_levelup", "player_level", "track_bought",
                                           "target_horse",  "mega_claimed", "rating_star"};
// Held in 64 bits so that comparing a doubled 32-bit payment with it cannot overflow.
constexpr int64_t kCeiling = std::numeric_limits<int32_t>::max();
constexpr int kLastTutorialStage = 10;
// How often the recorder looks at the game: the automatic player acts at most every 0.35 s,
// so one look per 0.1 s sees every purchase on its own.
constexpr double kObserveSeconds = 0.1;
// A fixed first day, so that a run does not depend on when it was started.
constexpr const char* kDefaultStart = "1/1/2024 9:00:00 AM";
// The line the welcome-back panel logs with the hours it pays for.
constexpr std::string_view kWelcomeBackLine = "Hours =";

// Everything a look at the tracks reads apart from the stored values: the store itself (by
// its values version), which track is current, and what names each track's keys and gives
// its defaults. While all of it is as the last look left it, a look reads the same again.
class TrackInputs {
 public:
  // True only when a new look would read what the last one read. A missing store, or one whose
  // version is 0, counts as changed, so the tracks are then read on each look.
  bool Same(const GameManager& gm) const {
    const platform::PrefStore* store = platform::CurrentPrefs();
    if (!store || store->valuesVersion() == 0 || store != store_ || store->valuesVersion() != values_ || &gm != gm_ ||
        gm.CurrantMap != current_ || gm.AllMapList.size() != tracks_.size())
      return false;
    // The track counts were found equal above, so one index is in range for both lists.
    for (size_t i = 0; i < tracks_.size(); ++i) {
      const MapManagment& m = *gm.AllMapList[i];
      const MapData& d = m.mapData;
      const Track& t = tracks_[i];
      if (&m != t.track || d.MapName != t.mapName || m.gameObject()->name != t.objectName ||
          d.StartingHoresEarning != t.startingEarning || d.StartingLevelUpdateValue != t.startingLevelUp ||
          d.MagaHoresList.size() != t.megaNames.size())
        return false;
      for (size_t k = 0; k < t.megaNames.size(); ++k)
        if (d.MagaHoresList[k].Name != t.megaNames[k]) return false;
    }
    return true;
  }

  // Records the state that Same compares against. The vectors and strings are assigned in place,
  // so repeated calls can reuse their memory.
  void Save(const GameManager& gm) {
    const platform::PrefStore* store = platform::CurrentPrefs();
    store_ = store;
    values_ = store ? store->valuesVersion() : 0;
    gm_ = &gm;
    current_ = gm.CurrantMap;
    tracks_.resize(gm.AllMapList.size());
    for (size_t i = 0; i < tracks_.size(); ++i) {
      const MapManagment& m = *gm.AllMapList[i];
      Track& t = tracks_[i];
      t.track = &m;
      t.mapName = m.mapData.MapName;
      t.objectName = m.gameObject()->name;
      t.startingEarning = m.mapData.StartingHoresEarning;
      t.startingLevelUp = m.mapData.StartingLevelUpdateValue;
      t.megaNames.resize(m.mapData.MagaHoresList.size());
      for (size_t k = 0; k < t.megaNames.size(); ++k) t.megaNames[k] = m.mapData.MagaHoresList[k].Name;
    }
  }

 private:
  struct Track {
    const MapManagment* track = nullptr;
    std::string mapName, objectName;
    int32_t startingEarning = 0, startingLevelUp = 0;
    std::vector<std::string> megaNames;
  };
  const platform::PrefStore* store_ = nullptr;
  uint64_t values_ = 0;
  const GameManager* gm_ = nullptr;
  const MapManagment* current_ = nullptr;
  std::vector<Track> tracks_;
};

// One track as seen at one look. All of it comes from the stored values through Recorder::Read,
// apart from `leveled`, which is the recorder's own note.
struct TrackWatch {
  bool owned = false;
  int level = 1;
  int targetIndex = 0;
  int32_t cost = 0;
  int horses = 0;
  int32_t earn = 0;
  double rating = 0;
  // Set once the track's first level-up has been reported, so track_levelup appears at most once
  // per track.
  bool leveled = false;
  std::vector<bool> claimed;
};

// Watches the stored state of the running game and turns its changes into milestones,
// purchases and coins earned. It reads the game; it never changes it.
class Recorder {
 public:
  // Keeps a reference: the result has to outlive the recorder.
  explicit Recorder(SimResult& result) : r_(result) {}

  // False while no game scene is up (the loading scene, between sessions).
  bool Observe(double t) {
    // The caller passes rising times, which keeps the milestones and purchases in time order. The
    // first look with a game up only sets the baseline, so levels and tracks already there are not
    // reported as progress; later looks report differences from it.
    GameManager* gm = GameManager::inst;
    if (!gm || gm->AllMapList.empty()) return false;
    const int64_t coins = GameManager::TotalCoins();
    const int level = GameManager::LevelNo();
    tutorial_ = GameManager::GameTutorial();
    // tutorialDone is empty until the stage is first reached, and the test keeps that first time
    // from being overwritten.
    if (tutorial_ >= kLastTutorialStage && !r_.tutorialDone) r_.tutorialDone = t;
    if (tracks_.empty()) {
      for (MapManagment* m : gm->AllMapList) r_.trackNames.push_back(m->mapData.MapName);
      tracks_.resize(gm->AllMapList.size());
      for (size_t i = 0; i < tracks_.size(); ++i) Read(*gm->AllMapList[i], i, tracks_[i]);
      tracks_[0].owned = true;
      lastCoins_ = coins;
      playerLevel_ = level;
      lastBoxes_ = GameManager::GiftBoxCounter();
      lastParts_ = PartsCollected(*gm);
      tracksRead_.Save(*gm);
      return true;
    }

    // Coins that went into tracks since the last look; they are added back further down to get the
    // coins earned.
    int64_t spent = 0;
    // Nine looks in ten come before anything was written: they would read what the last one
    // read, and record nothing from it.
    const bool tracksMoved = !tracksRead_.Same(*gm);
    if (tracksMoved) tracksRead_.Save(*gm);
    // When nothing moved the loop is skipped whole, and `spent` stays 0.
    for (size_t i = 0; tracksMoved && i < tracks_.size() && i < gm->AllMapList.size(); ++i) {
      const MapManagment& m = *gm->AllMapList[i];
      const MapData& d = m.mapData;
      // Read into the spare watch and swap it in afterwards: no copy (and no allocation for
      // the claims) per track and look.
      TrackWatch& before = tracks_[i];
      TrackWatch& now = spare_;
      // After the swap below, the spare holds another track's old watch or this one's, and Read
      // does not touch this flag. Without the copy a track could report its first level-up twice
      // or not at all.
      now.leveled = before.leveled;
      Read(m, i, now);
      // Buying a track counts as a purchase for the wall and as spending for the income, besides
      // being a milestone.
      if (now.owned && !before.owned) {
        Add(t, "track_bought", d.MapName);
        r_.purchases.push_back(t);
        spent += d.UnlockPrice_;
      }
      // One purchase per level gained: going from level 3 to 5 between two looks adds two entries
      // with the same time.
      for (int l = before.level; l < now.level; ++l) {
        r_.purchases.push_back(t);
        // Only the cost of the first level-up of a batch is known; batches do not happen at
        // the player's pace, but the estimate stays close if they do.
        spent += before.cost;
      }
      if (now.level > before.level && !now.leveled) {
        now.leveled = true;
        Add(t, "track_levelup", d.MapName);
      }
      // The index counts targets passed, and the first horse is there without one, so moving from
      // 0 to 1 reports horse 2. An index past the end of the target list falls back to the track's
      // present level.
      for (int k = before.targetIndex; k < now.targetIndex; ++k) {
        const auto& targets = GameManager::inst->MapTargetLevelList;
        int at = k < static_cast<int>(targets.size()) ? targets[static_cast<size_t>(k)] : now.level;
        Add(t, "target_horse", d.MapName + ": level " + std::to_string(at) + ", horse " + std::to_string(k + 2));
      }
      for (size_t k = 0; k < now.claimed.size() && k < before.claimed.size(); ++k)
        if (now.claimed[k] && !before.claimed[k])
          Add(t, "mega_claimed", d.MagaHoresList[k].Name + " (" + d.MapName + ")");
      // Only whole stars count, and one milestone covers a jump over several: 0.8 to 2.1 reports
      // "2 stars" once.
      const int starsBefore = Stars(before.rating), starsNow = Stars(now.rating);
      if (now.owned && starsNow > starsBefore)
        Add(t, "rating_star", d.MapName + ": " + std::to_string(starsNow) + " star" + (starsNow == 1 ? "" : "s"));
      // The doubling is done in 64 bits. The smallest payment that counts is 1,073,741,824, whose
      // double is 2,147,483,648; one less gives 2,147,483,646, just under the ceiling.
      if (now.owned && !r_.payCeiling && 2 * int64_t{now.earn} >= kCeiling) r_.payCeiling = t;
      // Looks at the track being played alone, while the payment ceiling above takes any owned
      // track.
      if (&m == gm->CurrantMap && !r_.costCeiling && now.cost >= kCeiling) r_.costCeiling = t;
      // The fresh reading becomes the track's last look, and the old one becomes the buffer for
      // the next track.
      std::swap(before, now);
    }
    // A box is opened one press at a time; a press that used a box and added no part found
    // nothing to fill. The parts only change with the box count, so they are counted then.
    if (const int boxes = GameManager::GiftBoxCounter(); boxes != lastBoxes_) {
      const int64_t parts = PartsCollected(*gm);
      // A rise in the box count, from boxes being handed out, only moves the baseline.
      if (boxes < lastBoxes_ && parts == lastParts_) r_.emptyBoxes.push_back(t);
      lastBoxes_ = boxes;
      lastParts_ = parts;
    }
    // Each level passed gets its own milestone: 3 to 5 adds "level 4" and "level 5". Keeping the
    // highest level seen means a lower reading later cannot report the same level again.
    for (int l = playerLevel_ + 1; l <= level; ++l) Add(t, "player_level", "level " + std::to_string(l));
    playerLevel_ = std::max(playerLevel_, level);
    // The balance alone would show spending as a loss. If coins go from 500 to 320 while a
    // 200-coin level-up was bought, the change of -180 plus 200 gives 20 earned.
    earned_ += coins - lastCoins_ + spent;
    lastCoins_ = coins;
    return true;
  }

  // Reports the state of the last Observe, not a new reading. The rate covers the time since the
  // previous sample: 600 coins over 60 s is 10 per second. Taking a sample starts the next period,
  // so samples in a row without a look between them show a rate of 0 after the first. A sample at
  // time 0 has no period behind it and also gets 0.
  SimSample Sample(double t) {
    SimSample s;
    s.seconds = t;
    s.coins = lastCoins_;
    s.coinsPerSecond = t > lastSampleT_ ? static_cast<double>(earned_ - earnedAtSample_) / (t - lastSampleT_) : 0;
    s.playerLevel = playerLevel_;
    s.tutorial = tutorial_;
    for (const TrackWatch& w : tracks_)
      s.tracks.push_back({w.owned ? w.level : 0, w.owned ? w.horses : 0, w.owned ? w.rating : 0});
    earnedAtSample_ = earned_;
    lastSampleT_ = t;
    return s;
  }

  // True after the first look that found a game. Samples taken earlier would have no track columns
  // to match the names in the CSV header.
  bool ready() const { return !tracks_.empty(); }

 private:
  // Overwrites every field but `leveled`, so a watch last used for another track can be passed in.
  static void Read(const MapManagment& m, size_t index, TrackWatch& w) {
    const MapData& d = m.mapData;
    // The first track is owned in every run; its lock is only written when the game starts.
    w.owned = index == 0 || !d.ThisIslocked();
    w.level = d.CurrantLevel();
    w.targetIndex = d.TargetLevelIndex();
    w.cost = d.LevelUpdateValue();
    w.horses = d.TotalHores();
    w.earn = d.HoresEarnCoin();
    w.rating = d.MapRate();
    w.claimed.resize(d.MagaHoresList.size());
    for (size_t k = 0; k < d.MagaHoresList.size(); ++k) w.claimed[k] = d.MagaHoresList[k].IsClailed();
  }

  // The small addition lets a rating that rounding left just short count as full: 2.9999999995
  // gives 3 stars, 2.99 gives 2.
  static int Stars(double rating) { return static_cast<int>(std::floor(rating + 1e-9)); }

  // Sums the parts over the mega horses of all tracks, because Observe only needs to know whether
  // a box changed the total.
  static int64_t PartsCollected(const GameManager& gm) {
    int64_t parts = 0;
    for (MapManagment* m : gm.AllMapList)
      for (const MagaHores& mega : m->mapData.MagaHoresList) parts += mega.CurrantValue();
    return parts;
  }

  void Add(double t, const char* kind, std::string detail) { r_.milestones.push_back({t, kind, std::move(detail)}); }

  SimResult& r_;
  std::vector<TrackWatch> tracks_;
  TrackWatch spare_;
  TrackInputs tracksRead_;
  int64_t lastCoins_ = 0;
  int64_t earned_ = 0;
  int64_t earnedAtSample_ = 0;
  double lastSampleT_ = 0;
  int playerLevel_ = 1;
  int tutorial_ = 0;
  int lastBoxes_ = 0;
  int64_t lastParts_ = 0;
};

// With a null stream both methods do nothing, so callers need not ask whether a bar is wanted.
class ProgressBar {
 public:
  ProgressBar(std::ostream* out, double total) : out_(out), total_(total) {}
  void Show(double done, double speed, bool force = false) {
    if (!out_) return;
    auto now = std::chrono::steady_clock::now();
    // At most one redraw per 200 ms of real time; `force` lets the final state through however
    // recent the last redraw was.
    if (!force && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const int width = 40;
    // `done` can overshoot the total by part of a frame, and an unclamped share would draw more
    // than 40 marks.
    const double f = std::clamp(done / total_, 0.0, 1.0);
    const int filled = static_cast<int>(f * width);
    char line[160];
    // The carriage return redraws over the same terminal line, and the padded field keeps the
    // closing bracket in place: at 25 % it holds 10 marks and 30 blanks.
    std::snprintf(line, sizeof line, "\r[%-*s] %3.0f%%  %.1f/%.1f h  %.0fx ", width,
                  std::string(static_cast<size_t>(filled), '#').c_str(), f * 100, done / 3600, total_ / 3600, speed);
    *out_ << line << std::flush;
  }
  void Done() {
    if (out_) *out_ << "\n" << std::flush;
  }

 private:
  std::ostream* out_;
  double total_;
  std::chrono::steady_clock::time_point last_{};
};

// Replaces the characters that would need quoting or awkward handling in a CSV header: "Green
// Hill, 2" becomes "Green_Hill__2".
std::string ColumnName(const std::string& track) {
  std::string s;
  for (char c : track) s += (c == ' ' || c == ',' || c == '"') ? '_' : c;
  return s;
}

// The unit changes at 2 minutes, 2 hours and 3 days, so 119 gives "119 s", 120 gives "2.0 min",
// 3600 gives "60.0 min" and 7200 gives "2.00 h".
std::string Duration(double s) {
  char buf[48];
  if (s < 120)
    std::snprintf(buf, sizeof buf, "%.0f s", s);
  else if (s < 2 * 3600)
    std::snprintf(buf, sizeof buf, "%.1f min", s / 60);
  else if (s < 3 * 86400)
    std::snprintf(buf, sizeof buf, "%.2f h", s / 3600);
  else
    std::snprintf(buf, sizeof buf, "%.2f days", s / 86400);
  return buf;
}

}  // namespace

// Needs the times in ascending order, since it stops at the first one past `until`. Purchases at
// 10, 40 and 100 with `until` 120 have gaps of 10, 30, 60 and 20, so the answer is 60; with
// `until` 70 the last gap is 70 - 40 and the answer is 30. With no purchases the whole span is the
// wall.
double LongestWall(const std::vector<double>& purchases, double until) {
  double longest = 0, last = 0;
  for (double p : purchases) {
    if (p > until) break;
    longest = std::max(longest, p - last);
    last = p;
  }
  return std::max(longest, until - last);
}

std::vector<BalanceCheck> CheckBalance(const SimResult& r) {
  // The first match is also the earliest, because the recorder appends milestones in time order.
  auto first = [&](std::string_view kind) -> std::optional<double> {
    for (const Milestone& m : r.milestones)
      if (m.kind == kind) return m.seconds;
    return std::nullopt;
  };
  std::optional<double> allBought;
  int bought = 0;
  // The first track is owned from the start and has no milestone, hence the + 1: with five tracks
  // the fourth purchase completes the set. The count moves only on track_bought, as the && stops
  // before it otherwise.
  for (const Milestone& m : r.milestones)
    if (m.kind == "track_bought" && ++bought + 1 == static_cast<int>(r.trackNames.size())) allBought = m.seconds;
  if (r.trackNames.size() == 1) allBought = 0;

  std::vector<BalanceCheck> checks;
  auto add = [&](std::string name, double target, std::optional<double> actual) {
    BalanceCheck c{std::move(name), target, actual};
    // Reaching the target time exactly still counts as met.
    c.met = actual && *actual <= target;
    // Only a target that was not reached can be undecided. A run of 1 h without a track bought has
    // missed the 30-minute target, but leaves the 7-day one open.
    c.undecided = !actual && r.simulatedSeconds < target;
    checks.push_back(std::move(c));
  };
  add("first track level-up", 30, first("track_levelup"));
  add("first player level-up", 120, first("player_level"));
  // The first track_bought milestone is the second track, since the first one needs no buying.
  add("second track bought", 30 * 60, first("track_bought"));
  add("first mega horse claimed", 3600, first("mega_claimed"));
  add("tutorial at its last stage", 2 * 3600, r.tutorialDone);
  add("every track bought", 7 * 86400, allBought);
  // A shorter run is judged on the time it has; otherwise the part after its end would count as a
  // wait.
  const double window = std::min(8 * 3600.0, r.simulatedSeconds);
  BalanceCheck wall{"longest wall, first 8 h", 20 * 60, LongestWall(r.purchases, window)};
  wall.met = *wall.actualSeconds <= wall.targetSeconds;
  checks.push_back(wall);
  return checks;
}

// Each pass of the main loop is one game session. The store, the recorder and the calendar live
// outside the loop, so progress and the comparison with the last look carry over from session to
// session. A start time that cannot be parsed throws UsageError.
SimResult RunSimulation(const SimConfig& config, std::ostream* progress) {
  SimResult result;
  // The game's own log lines would tear the progress bar apart: the errors among them are
  // counted, and the hours the welcome-back panel logs ("Hours =3", at error severity by
  // design) are kept.
  auto previousSink = platform::Debug::SetSink([&result](platform::LogSeverity severity, std::string_view line) {
    if (severity != platform::LogSeverity::Error) return;
    // Lines are counted by their first 80 characters, so longer ones that differ only after that
    // share an entry.
    ++result.errorLines[std::string(line.substr(0, 80))];
    if (line.starts_with(kWelcomeBackLine)) {
      // Stays -1 when no number follows the marker directly, so the panel is still counted as one
      // entry.
      int hours = -1;
      std::string_view n = line.substr(kWelcomeBackLine.size());
      std::from_chars(n.data(), n.data() + n.size(), hours);
      result.welcomeBackHours.push_back(hours);
    }
  });
  // Puts the earlier sink back on every way out, the throw below included. It is declared after
  // `result`, so the lambda that refers to the result is taken out before the result goes away.
  struct RestoreSink {
    platform::Debug::Sink sink;
    ~RestoreSink() { platform::Debug::SetSink(std::move(sink)); }
  } restoreSink{std::move(previousSink)};
  Recorder recorder(result);
  platform::MemoryPrefStore store;
  // A generator apart from the sessions' seeds, used for session lengths and hours away. The same
  // seed and ranges give the same plan, as long as the draws stay in this order.
  platform::Rng plan(config.seed * 0x9E3779B97F4A7C15ull + 12);

  auto start = platform::DateTime::Parse(config.now.empty() ? kDefaultStart : config.now, platform::Culture::EnUS());
  if (!start)
    throw UsageError("--now needs a local date and time such as \"12/18/2023 8:27:00 AM\", not \"" + config.now + "\"");

  const double total = config.hours * 3600;
  const auto wallStart = std::chrono::steady_clock::now();
  auto elapsedWall = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  };
  ProgressBar bar(progress, total);
  // Turns the look interval into frames: 0.1 s at 1/60 s per frame is 6. Frames longer than the
  // interval can round to 0, which the lower bound turns into a look on each frame.
  const int observeEvery = std::max(1, static_cast<int>(std::lround(kObserveSeconds / config.frameTime)));
  double calendar = 0;
  double nextSample = 0;
  const bool casual = config.policy == Policy::Casual;
  int session = 0;

  // Adds the rows that have come due up to `t`, and holds them back until the recorder has seen a
  // game. A jump of two hours at 60 s per row adds 120 rows with the last state seen.
  // `sampleSeconds` has to be above zero for the loop to end.
  auto sampleUpTo = [&](double t) {
    while (recorder.ready() && nextSample <= t + 1e-9) {
      result.timeline.push_back(recorder.Sample(nextSample));
      nextSample += config.sampleSeconds;
    }
  };

  while (calendar < total) {
    SessionConfig sc;
    // Sessions get consecutive seeds, so they differ from each other but repeat from run to run.
    sc.seed = config.seed + static_cast<uint64_t>(session);
    sc.contentDir = config.contentDir;
    sc.sharedPrefs = &store;
    // The game's clock starts at the calendar time reached, which is how a reopened game gets to
    // see the hours away.
    sc.start = start->Add(platform::TimeSpan::FromSeconds(calendar));
    sc.autoplay = std::string(PolicyName(config.policy));
    auto game = std::make_unique<Session>(sc);
    // The length is drawn in minutes and set in seconds. Other policies draw nothing and play
    // until the total is reached.
    if (casual)
      game->autoPlayer()->sessionLength =
          60 * plan.Range(static_cast<float>(config.sessionMinutesMin), static_cast<float>(config.sessionMinutesMax));
    result.sessionStarts.push_back(calendar);
    const double sessionStart = calendar;
    for (long long frame = 1; calendar < total; ++frame) {
      game->Step(config.frameTime);
      // Worked out from the frame count instead of adding up frame times, so rounding errors do
      // not pile up over millions of frames.
      calendar = sessionStart + static_cast<double>(frame) * config.frameTime;
      result.playedSeconds += config.frameTime;
      // Looks also happen when a row is due, so the row shows fresh state. Until the recorder is
      // ready `nextSample` stays at 0, which makes it look on each frame and catch the game scene
      // as soon as it is up.
      if (frame % observeEvery == 0 || calendar >= nextSample) {
        recorder.Observe(calendar);
        sampleUpTo(calendar);
      }
      if (casual && game->autoPlayer()->SessionOver()) break;
      // Every 1024th frame, about 17 simulated seconds at 60 frames per second, so the clock and
      // the callback cost little.
      if ((frame & 1023) == 0) {
        bar.Show(calendar, calendar / std::max(elapsedWall(), 1e-6));
        if (config.onProgress) config.onProgress(calendar);
      }
    }
    // Catches what changed in the frames since the last regular look, and has to happen while the
    // game is still open.
    recorder.Observe(calendar);
    result.sessionEnds.push_back(calendar);
    // Quit comes before the object is destroyed, so that the game can leave its save in the shared
    // store for the next session.
    game->Quit();
    game.reset();
    ++session;
    if (!casual) break;
    // Away: the game is closed, nothing changes but the clock.
    const double away = plan.Range(static_cast<float>(config.awayHoursMin), static_cast<float>(config.awayHoursMax));
    result.awayHours.push_back(away);
    calendar += 3600 * away;
    // The time away may run past the end of the run, but rows stop at the total. The drawn hours
    // are recorded in full above.
    sampleUpTo(std::min(calendar, total));
  }
  result.simulatedSeconds = std::min(calendar, total);
  sampleUpTo(result.simulatedSeconds);
  result.wallClockSeconds = elapsedWall();
  bar.Show(result.simulatedSeconds, result.simulatedSeconds / std::max(result.wallClockSeconds, 1e-6), true);
  bar.Done();
  return result;
}

// The header takes its track columns from trackNames and the rows from each sample; both come from
// the same first look, so the column counts agree.
bool WriteTimelineCsv(const SimResult& r, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << "seconds,coins,coins_per_second,player_level,tutorial";
  for (const std::string& name : r.trackNames) {
    std::string c = ColumnName(name);
    out << ',' << c << "_level," << c << "_horses," << c << "_rating";
  }
  out << '\n';
  char buf[64];
  for (const SimSample& s : r.timeline) {
    std::snprintf(buf, sizeof buf, "%.0f,%lld,%.2f,%d,%d", s.seconds, static_cast<long long>(s.coins), s.coinsPerSecond,
                  s.playerLevel, s.tutorial);
    out << buf;
    for (const TrackSample& t : s.tracks) {
      std::snprintf(buf, sizeof buf, ",%d,%d,%.3f", t.level, t.horses, t.rating);
      out << buf;
    }
    out << '\n';
  }
  return static_cast<bool>(out);
}

bool WriteMilestonesCsv(const SimResult& r, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << "seconds,kind,detail\n";
  char buf[32];
  for (const Milestone& m : r.milestones) {
    std::snprintf(buf, sizeof buf, "%.1f", m.seconds);
    // The detail goes through Csv because it may hold commas, as "level 10, horse 2" does; the
    // kinds contain none.
    out << buf << ',' << m.kind << ',' << Csv(m.detail) << '\n';
  }
  return static_cast<bool>(out);
}

bool WriteProgressPng(const SimResult& r, const SimConfig& config, const std::string& path) {
  ChartInput in;
  char title[160];
  std::snprintf(title, sizeof title, "paddock sim: %s, seed %llu, %.1f h",
                std::string(PolicyName(config.policy)).c_str(), static_cast<unsigned long long>(config.seed),
                r.simulatedSeconds / 3600);
  in.title = title;
  in.endSeconds = r.simulatedSeconds;
  for (const SimSample& s : r.timeline) {
    // Negative balances are drawn as 0, since the coin axis is logarithmic and starts at 1 coin.
    in.coins.push_back({s.seconds, static_cast<double>(std::max<int64_t>(s.coins, 0))});
    in.playerLevel.push_back({s.seconds, static_cast<double>(s.playerLevel)});
  }
  for (const char* kind : kMilestoneKinds) in.markKinds.emplace_back(kind);
  for (const Milestone& m : r.milestones)
    for (size_t k = 0; k < std::size(kMilestoneKinds); ++k)
      if (m.kind == kMilestoneKinds[k]) in.marks.push_back({m.seconds, static_cast<int>(k)});
  std::string error;
  auto chart = DrawProgressChart(in);
  // There are two ways to fail: the canvas could not be set up, or the file could not be saved.
  // The message below picks the text of whichever happened.
  if (chart->ok() && chart->SavePng(path, error)) return true;
  std::fprintf(stderr, "paddock: %s: %s\n", path.c_str(), chart->ok() ? error.c_str() : chart->error().c_str());
  return false;
}

bool WriteDaysPng(const SimResult& r, const SimConfig& config, const std::string& path) {
  DaysInput in;
  char title[160];
  std::snprintf(title, sizeof title, "paddock sim: %s, seed %llu, day by day",
                std::string(PolicyName(config.policy)).c_str(), static_cast<unsigned long long>(config.seed));
  in.title = title;
  in.days = DailyFigures(r);
  in.markKinds = NewThingKinds();
  // Here the kind number is a position in the list from NewThingKinds, not in kMilestoneKinds, so
  // numbers from the two pictures cannot be mixed.
  for (const Milestone& m : r.milestones)
    for (size_t k = 0; k < in.markKinds.size(); ++k)
      if (m.kind == in.markKinds[k]) in.marks.push_back({m.seconds, static_cast<int>(k)});
  std::string error;
  auto chart = DrawDaysChart(in);
  if (chart->ok() && chart->SavePng(path, error)) return true;
  std::fprintf(stderr, "paddock: %s: %s\n", path.c_str(), chart->ok() ? error.c_str() : chart->error().c_str());
  return false;
}

// Each writer is called before `ok` is tested, so one failed file does not keep the others from
// being written.
bool WriteRunFiles(const SimResult& r, const SimConfig& config) {
  bool ok = WriteTimelineCsv(r, config.outDir + "/timeline.csv");
  ok = WriteMilestonesCsv(r, config.outDir + "/milestones.csv") && ok;
  ok = WriteProgressPng(r, config, config.outDir + "/progress.png") && ok;
  // A day-by-day picture once there are days to compare.
  if (r.simulatedSeconds >= 2 * 86400) ok = WriteDaysPng(r, config, config.outDir + "/days.png") && ok;
  return ok;
}

int RunSim(const Options& options) {
  SimConfig config;
  config.hours = options.simHours;
  config.policy = ParsePolicy(options.policy);
  config.seed = options.seed;
  config.contentDir = ResolveContentDir(options);
  config.outDir = options.outDir;
  config.now = options.now;

  std::error_code ec;
  std::filesystem::create_directories(config.outDir, ec);
  if (ec) {
    std::fprintf(stderr, "paddock: cannot create %s: %s\n", config.outDir.c_str(), ec.message().c_str());
    return 1;
  }
  // Several seeds take another route altogether; the output directory exists by then.
  if (!options.seeds.empty()) return RunSeeds(config, options.seeds);
  // The bar goes to standard error and only when that is a terminal, which keeps carriage returns
  // out of redirected logs.
  std::ostream* progress = isatty(STDERR_FILENO) ? &std::cerr : nullptr;
  SimResult r = RunSimulation(config, progress);

  const std::string timeline = config.outDir + "/timeline.csv";
  const std::string milestones = config.outDir + "/milestones.csv";
  const std::string picture = config.outDir + "/progress.png";
  if (!WriteRunFiles(r, config)) {
    std::fprintf(stderr, "paddock: cannot write the results into %s\n", config.outDir.c_str());
    return 1;
  }

  std::printf("sim: %s, seed %llu: %s simulated (%s played, %zu session%s) in %.1f s, %.0fx real time\n",
              std::string(PolicyName(config.policy)).c_str(), static_cast<unsigned long long>(config.seed),
              Duration(r.simulatedSeconds).c_str(), Duration(r.playedSeconds).c_str(), r.sessionStarts.size(),
              r.sessionStarts.size() == 1 ? "" : "s", r.wallClockSeconds,
              r.playedSeconds / std::max(r.wallClockSeconds, 1e-6));
  std::printf("balance targets%s:\n",
              config.policy == Policy::Greedy ? "" : " (set for greedy; this run is not greedy)");
  for (const BalanceCheck& c : CheckBalance(r)) {
    std::string actual = c.actualSeconds ? Duration(*c.actualSeconds) : "not reached";
    std::printf("  %-28s %-12s target %-10s %s\n", c.name.c_str(), actual.c_str(), Duration(c.targetSeconds).c_str(),
                c.met         ? "ok"
                : c.undecided ? "(run too short)"
                              : "MISSED");
  }
  if (!r.welcomeBackHours.empty()) {
    std::string hours;
    for (int h : r.welcomeBackHours) hours += (hours.empty() ? "" : ", ") + std::to_string(h);
    std::printf("welcome back: %zu time%s, hours counted %s\n", r.welcomeBackHours.size(),
                r.welcomeBackHours.size() == 1 ? "" : "s", hours.c_str());
  }
  // The map is sorted by text, and max_element returns the first of equals, so a tie for the most
  // frequent line is settled by alphabetical order.
  if (const auto& errors = r.errorLines; !errors.empty()) {
    int total = 0;
    for (const auto& [line, count] : errors) total += count;
    std::printf("game log: %d error line%s, %zu distinct; most often \"%s\"\n", total, total == 1 ? "" : "s",
                errors.size(), std::max_element(errors.begin(), errors.end(), [](auto& a, auto& b) {
                                 return a.second < b.second;
                               })->first.c_str());
  }
  std::printf("wrote %s, %s, %s\n", timeline.c_str(), milestones.c_str(), picture.c_str());
  // Covers the whole run, unlike the 8-hour check above. Purchase times are calendar times, so
  // hours away between two purchases count towards it.
  std::printf("wall: %.0f s\n", LongestWall(r.purchases, r.simulatedSeconds));
  return 0;
}

}  // namespace paddock::app
