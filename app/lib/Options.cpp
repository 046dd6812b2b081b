/*
 * Turns the command line into an Options value and works out where the save and the content lie.
 * ParseOptions walks the arguments once, filling in fields and stopping at the first one it cannot
 * accept, then checks the combinations that need the whole line. The two Resolve functions look at
 * the parsed options before the environment, so a flag outranks a variable. The help text
 * describes the flags by hand, so a change to a flag belongs in both places.
 */
#include "app/lib/Options.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/PrefKeys.h"

#ifndef PADDOCK_SOURCE_CONTENT
// Used when the build names no content folder; being relative, it then depends on the working
// directory.
#define PADDOCK_SOURCE_CONTENT "content"
#endif

namespace paddock::app {

namespace {

// The whole text must be a number: "1.5x" leaves end at the x and is refused. strtod also reads
// "inf" and "nan", so callers must check the range, and out is overwritten even when the answer is
// false.
bool ParseDouble(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

// from_chars takes no sign and skips no blanks, so "-1", "+1" and " 1" are refused, as is a number
// too large for 64 bits.
bool ParseU64(const std::string& s, uint64_t& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "1-3", "2,5", "1-3,7": seeds in the order given, each at most once.
bool ParseSeeds(const std::string& s, std::vector<uint64_t>& out) {
  out.clear();
  size_t at = 0;
  // The test is <= so that an empty last part is still looked at: for "1," at becomes 2, the size,
  // and the empty part fails in ParseU64. An empty text is refused the same way.
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    const std::string part = s.substr(at, comma - at);
    const size_t dash = part.find('-');
    uint64_t from = 0, to = 0;
    if (dash == std::string::npos) {
      if (!ParseU64(part, from)) return false;
      to = from;
    } else if (!ParseU64(part.substr(0, dash), from) || !ParseU64(part.substr(dash + 1), to) || to < from) {
      return false;
    }
    // Checked before the range is spread out, so 1-1000000000 is refused without filling the list.
    // 0-999 differs by 999 and passes as 1000 seeds; 0-1000 does not.
    if (to - from >= 1000) return false;
    for (uint64_t v = from; v <= to; ++v)
      if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    at = comma + 1;
  }
  // The limit holds for the list as a whole too: 0-999,1000-1999 passes range by range but is
  // refused here with 2000 seeds.
  return !out.empty() && out.size() <= 1000;
}

}  // namespace

namespace {

// Builds the key list of the help text from the constants the code uses, so a renamed key follows
// by itself, while a new one has to be added to the lists below.
std::string StoredKeys() {
  namespace k = keys;
  std::string out = "  game:        ";
  size_t column = out.size();
  auto add = [&](std::string& line, size_t& col, const char* key, const char* indent) {
    const size_t n = std::char_traits<char>::length(key);
    // The 1 is for the blank before the key. From column 90 a key of 9 letters ends at 100 and
    // stays on the line; one of 10 starts a new line.
    if (col + n + 1 > 100) {
      line += "\n";
      line += indent;
      col = std::char_traits<char>::length(indent);
    } else if (line.back() != ' ') {
      // No blank is added right after a label or an indent, which already end in one.
      line += ' ';
      ++col;
    }
    line += key;
    col += n;
  };
  const char* indent = "               ";
  for (const char* key : {k::kTotalCoins, k::kLevelNo, k::kTargetLevelNo, k::kLevelPrograss, k::kLevelPrograssValue,
                          k::kGameTutorial, k::kGiftBoxCounter, k::kSound, k::kMusic, k::kVibrationOn, k::kCameraView,
                          k::kPrivacyAccepted, k::kOffLineGameEarnig, k::kAndroid_UpdateLink, k::kIos_UpdateLink})
    add(out, column, key, indent);
  out += "\n  each track:  MapName followed by one of ";
  column = 41;
  for (const char* key :
       {k::track::kThisIslocked, k::track::kTotalHores, k::track::kHoresEarnCoin, k::track::kCurrantLevel,
        k::track::kLevelUpdateValue, k::track::kLevelUpdateIncreseValue,
        k::track::kAfter_Level_Increse_LevelUpdateIncreseValue, k::track::kLevelValueIncreseValue,
        k::track::kTargetLevelIndex, k::track::kWasTargetLevel, k::track::kMapRate, k::track::kRatingIsFiveStar,
        k::track::kCurrantSpeedBonus, k::track::kCurrantSpeedBonus_Increse_Value, k::track::kCurrantSpeedBonus_slider,
        k::track::kCurrantSpeedBonus_StarValue})
    add(out, column, key, indent);
  out += "\n               (and the snapshot of the track's horses)";
  out += "\n  mega horses: the track's object name, the mega horse's name, then ";
  out += k::mega::kCurrantValue;
  out += " or ";
  out += k::mega::kIsClailed;
  out += "\n";
  return out;
}

}  // namespace

// The lengths and policies named here are plain text, while ParseOptions compares with
// kMaxSeconds, kMaxHours and its own policy names; change them together.
std::string HelpText() {
  return R"(paddock - an idle racing-stable game

Usage:
  paddock [--seconds N] [--seed S] [--autoplay POLICY] [COMMON]
                                            play in a window (540x960, resizable; any other shape
                                            shows the portrait screen between black bars);
                                            --seconds closes it after N seconds, --seed fixes the
                                            random numbers, --autoplay lets a policy play
  paddock --headless --seconds N [--seed S] [--autoplay POLICY] [--report json] [--commit-log FILE] [COMMON]
                                            run the game without a window for N simulated seconds;
                                            --report json prints the final state as one JSON object
                                            on stdout (coins, level, tutorial stage, gift boxes, every
                                            track with its horses and mega horses, the ads shown);
                                            --commit-log writes down every frame's saved changes
                                            as it commits them (for crash tests)
  paddock --screenshot FILE [--seconds N] [--seed S] [COMMON]
                                            run N simulated seconds (default 3) and write the
                                            picture as PNG (needs no display)
  paddock sim --hours H [--policy P] [--seed S] [--out DIR] [COMMON]
                                            the economy simulator
  paddock sim --hours H [--policy P] --seeds LIST [--out DIR] [COMMON]
                                            the balance check: one run per seed (LIST such as
                                            1-3 or 1,4,7), side by side, each into DIR/seed-N;
                                            prints the goals table, writes DIR/goals.csv and
                                            exits 1 when a goal fails
  paddock prefs dump|get KEY|set KEY VALUE --int|--float|--string|reset --yes [COMMON]
                                            inspect and edit the saved game
  paddock --help                            this text

Policies (--autoplay, --policy): idle, greedy, casual.
Lengths: --seconds N from 0 to 31536000, --hours H above 0 up to 8760 (a year each).

Common options:
  --data-dir DIR    where the save lives; the window's default is $XDG_DATA_HOME/paddock, else
                    ~/.local/share/paddock; --headless and --screenshot keep a fresh game in
                    memory unless DIR is named; prefs works on the window's save by default
  --content DIR     the content folder (default: $PADDOCK_CONTENT, else the installed or source content/)
  --now "M/d/yyyy h:mm:ss tt"
                    start the clock at this local moment, for example --now "12/18/2023 8:27:00 AM";
                    it then advances with simulated time. The quit time stamp is written from this
                    clock, so a later run counts the hours away from the moment given here

In the window:
  click or tap      press a button; a tap on a track makes its horses sprint for 7 s
  Escape            close the topmost panel that has a close control (X); with none open,
                    open the settings
  close the window  quit: the game is saved (horses, quit time stamp) as on a phone

Stored keys (paddock prefs get KEY):
)" + StoredKeys() +
         R"(
Environment:
  XDG_DATA_HOME, HOME   where the default save folder lies (see --data-dir)
  PADDOCK_CONTENT       the content folder when --content is not given
  PADDOCK_FONT_DIR      a folder searched first for the DejaVu font
  PADDOCK_CULTURE, LC_ALL, LC_TIME, LANG
                        the culture of dates and times (en-US, en-GB, de-DE, fr-FR, ja-JP;
                        the first one set decides; default en-US)
  SDL_VIDEODRIVER       SDL's video driver (for example x11, wayland)
  SDL_RENDER_DRIVER     "software" draws with the software renderer even where a GPU is found
  SDL_AUDIODRIVER       SDL's sound driver; "dummy" plays nothing, "disk" writes the sound to
                        SDL_DISKAUDIOFILE

Exit codes: 0 success, 2 bad arguments or bad content, 1 other failures (and a failed goal of sim --seeds).
)";
}

// Returns nothing on a bad command line, with the reason in error. Flags are taken from left to
// right, so a repeated --seed keeps its last value. Rules that involve two flags wait until after
// the loop, which lets the flags come in either order.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  size_t i = 0;
  // These words choose a mode only in first place: in "--seed 1 sim" the word is an unknown
  // argument.
  if (!args.empty() && args[0] == "sim") {
    o.mode = Mode::Sim;
    i = 1;
  } else if (!args.empty() && args[0] == "prefs") {
    o.mode = Mode::Prefs;
    i = 1;
  }
  // Takes the next argument whatever it looks like and leaves i on it, so the loop's own step
  // moves past it. "--seed --headless" therefore fails as a bad seed, not as a missing value.
  auto value = [&](const std::string& flag) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      error = flag + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Returning at once skips the checks after the loop, so "sim --help" needs no --hours. A bad
      // argument before --help is still reported first.
      o.mode = Mode::Help;
      return o;
    } else if (a == "--headless") {
      if (o.mode != Mode::Window) {
        error = "--headless cannot be combined with " + args[0];
        return std::nullopt;
      }
      o.mode = Mode::Headless;
    } else if (a == "--seconds") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // The negated test also refuses "nan", which strtod reads.
      if (!ParseDouble(*v, o.seconds) || !(o.seconds >= 0 && o.seconds <= kMaxSeconds)) {
        error = "--seconds needs a number of seconds from 0 to " + std::to_string(static_cast<long>(kMaxSeconds)) +
                " (a year), not \"" + *v + "\"";
        return std::nullopt;
      }
      // 0 is a valid length, so the value alone could not tell whether the flag was given.
      o.secondsGiven = true;
    } else if (a == "--seed") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (!ParseU64(*v, o.seed)) {
        error = "--seed needs a whole number >= 0, not \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (a == "--seeds") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (!ParseSeeds(*v, o.seeds)) {
        error = "--seeds needs seeds such as 1-3 or 1,4,7 (at most 1000), not \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (a == "--autoplay") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (*v != "idle" && *v != "greedy" && *v != "casual") {
        error = "--autoplay must be idle, greedy or casual, not \"" + *v + "\"";
        return std::nullopt;
      }
      o.autoplay = *v;
    } else if (a == "--policy") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (*v != "idle" && *v != "greedy" && *v != "casual") {
        error = "--policy must be idle, greedy or casual, not \"" + *v + "\"";
        return std::nullopt;
      }
      o.policy = *v;
    } else if (a == "--report") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (*v != "json") {
        error = "--report supports only json, not \"" + *v + "\"";
        return std::nullopt;
      }
      o.report = *v;
    } else if (a == "--screenshot") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (o.mode != Mode::Window) {
        error = "--screenshot cannot be combined with another mode";
        return std::nullopt;
      }
      o.mode = Mode::Screenshot;
      o.screenshotFile = *v;
    } else if (a == "--hours") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (!ParseDouble(*v, o.simHours) || !(o.simHours > 0 && o.simHours <= kMaxHours)) {
        error = "--hours needs a number of hours above 0 and at most " + std::to_string(static_cast<long>(kMaxHours)) +
                " (a year), not \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (a == "--out") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.outDir = *v;
    } else if (a == "--data-dir") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // ResolveDataDir reads an empty name as no name and would fall back to the default save
      // folder.
      if (v->empty()) {
        error = "--data-dir needs a folder";
        return std::nullopt;
      }
      o.dataDir = *v;
    } else if (a == "--content") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.contentDir = *v;
    } else if (a == "--commit-log") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // An empty name would pass for no log at all, and the run would silently record nothing.
      if (v->empty()) {
        error = "--commit-log needs a file name";
        return std::nullopt;
      }
      o.commitLog = *v;
    } else if (a == "--now") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.now = *v;
    } else if (o.mode == Mode::Prefs && (a.empty() || a[0] != '-' || a == "--int" || a == "--float" ||
                                         a == "--string" || a == "--yes" || (a.size() > 1 && a[1] != '-'))) {
      // prefs takes its own words and flags, and values that may start with '-'.
      o.prefsArgs.push_back(a);
    } else {
      // Under prefs this still catches a lone "-" and unknown words with two dashes, so a mistyped
      // --data-dri is not taken for a value; -5 was accepted above.
      error = "unknown argument \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  if (o.mode == Mode::Headless && !o.secondsGiven) {
    error = "--headless needs --seconds N";
    return std::nullopt;
  }
  if (!o.commitLog.empty() && o.mode != Mode::Headless) {
    error = "--commit-log belongs to --headless";
    return std::nullopt;
  }
  // --hours itself refuses 0, so a length of 0 here means the flag was not given.
  if (o.mode == Mode::Sim && o.simHours <= 0) {
    error = "sim needs --hours H";
    return std::nullopt;
  }
  // ParseSeeds never accepts an empty list, so a filled one shows that --seeds was given.
  if (!o.seeds.empty() && o.mode != Mode::Sim) {
    error = "--seeds belongs to sim";
    return std::nullopt;
  }
  if (o.mode == Mode::Prefs && o.prefsArgs.empty()) {
    error = "prefs needs one of dump, get, set, reset";
    return std::nullopt;
  }
  // The flag decides, not the value: an explicit --seconds 0 stays 0.
  if (o.mode == Mode::Screenshot && !o.secondsGiven) o.seconds = 3;
  return o;
}

// A folder given by flag is used as it stands, while one from the environment gets a subfolder for
// this game. A variable that is set but empty counts as not set.
std::string ResolveDataDir(const Options& o) {
  if (!o.dataDir.empty()) return o.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/paddock";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/paddock";
  // With neither variable set, the save lies under the working directory.
  return ".paddock";
}

std::string ResolveContentDir(const Options& o) {
  namespace fs = std::filesystem;
  // A folder named by flag or variable is returned unchecked, so a wrong one shows up only when
  // the content is read.
  if (!o.contentDir.empty()) return o.contentDir;
  if (const char* env = std::getenv("PADDOCK_CONTENT"); env && *env) return env;
  // With an error code instead of an exception, a system without /proc simply goes on to the
  // built-in folder.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For a program at /usr/bin/paddock these are /usr/bin/content and then
    // /usr/share/paddock/content. Being guesses, they count only when game.json is found inside.
    for (fs::path candidate : {exe.parent_path() / "content", exe.parent_path() / "../share/paddock/content"})
      if (fs::exists(candidate / "game.json", ec)) return candidate.string();
  }
  return PADDOCK_SOURCE_CONTENT;
}

}  // namespace paddock::app
