// The command line of the paddock program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paddock::app {

enum class Mode { Window, Headless, Screenshot, Sim, Prefs, Help };

// The longest run the command line takes: a year of simulated time, twelve times the
// thirty-day soak. A headless year takes hours of wall time already; a longer number is a
// slip of the keyboard, and one past 2^63 frames or infinite would run nothing or forever.
inline constexpr double kMaxSeconds = 365.0 * 24 * 3600;
inline constexpr double kMaxHours = 365.0 * 24;

struct Options {
  Mode mode = Mode::Window;
  double seconds = 0;  // headless and screenshot: simulated seconds
  bool secondsGiven = false;
  uint64_t seed = 1;
  std::vector<uint64_t> seeds;  // sim --seeds: several runs side by side, judged by the goals
  std::string autoplay;         // idle, greedy, casual; empty: nobody plays
  std::string report;           // "json" or empty
  std::string screenshotFile;
  double simHours = 0;
  std::string policy = "greedy";
  std::string outDir = "out";
  std::string dataDir;                 // empty: the default data directory (window, prefs) or memory
  std::string contentDir;              // empty: the installed or source content
  std::string now;                     // "M/d/yyyy h:mm:ss tt", empty: the real clock
  std::string commitLog;               // headless: write each committed frame to this file (crash tests)
  std::vector<std::string> prefsArgs;  // after "prefs"
};

// Parses argv; on a bad argument returns nothing and fills `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

// Where the window's and the prefs tool's save lives: --data-dir, else $XDG_DATA_HOME/paddock,
// else ~/.local/share/paddock.
std::string ResolveDataDir(const Options& o);
// Where the content lives: --content, else $PADDOCK_CONTENT, else next to the binary, else the source tree.
std::string ResolveContentDir(const Options& o);

}  // namespace paddock::app
