// The final state of a run as one JSON object (`--report json`).
//
// It is taken in two steps. Which horses run and which videos were shown are known only
// while the game runs; the stored values are read at the end, after the quit notice and the
// teardown, whose hooks still write (the level-up panel pays its bonus as it closes), so
// that the report says what was saved.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Engine.h"

namespace paddock::app {

class RunReport {
 public:
  // Takes what only the running game knows; call before the session quits.
  explicit RunReport(double seconds);
  // The report, with the stored values as they are now.
  std::string Json() const;

 private:
  struct Mega {
    std::string Name;
    int32_t UnloackValue = 0;
    IntPref CurrantValue;
    FlagPref IsClailed;
  };
  struct Track {
    std::string MapName;
    bool current = false;
    int horses = 0;
    int tempHorses = 0;
    FlagPref ThisIslocked;
    IntPref CurrantLevel, TotalHores, HoresEarnCoin, LevelUpdateValue, CurrantSpeedBonus;
    RatingPref MapRate;
    std::vector<Mega> mega;
  };
  double seconds_ = 0;
  std::vector<Track> tracks_;
  int videosShown_ = 0;
  std::map<std::string, int> rewardsGranted_;
};

}  // namespace paddock::app
