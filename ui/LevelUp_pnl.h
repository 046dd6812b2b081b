// The player level-up panel: the new level against the level that opens the next track, and
// the bonus that closing the panel pays with one gift box. Every opening makes the next
// player level slower to reach.
#pragma once

#include "core/Engine.h"

namespace paddock {

class LevelUp_pnl : public Component {
 public:
  void Awake() override;
  Text* LevelUpPnl_Level_txt = nullptr;
  Text* Bonus_txt = nullptr;
  Text* NewTrack_txt = nullptr;
  Image* Map_ic = nullptr;
  Image* Lock_ic = nullptr;
  Slider* LevelUpPnl_LevelUp_slider = nullptr;
  // The bonus of the panel open now; overwritten by the next opening.
  int32_t Bonus = 0;

  // Shown: the progress divisor rises. Hidden, however that happens: the bonus is paid.
  void OnEnable() override;
  void OnDisable() override;

  void OnCloned(const CloneMap& map) override;

  // The divisor rises by this at each opening while it is at most kDivisorRaiseUpTo.
  static constexpr int32_t kDivisorStep = 3;
  static constexpr int32_t kDivisorRaiseUpTo = 96;
  static constexpr int32_t kRateUsLevel = 10;
  static constexpr Color kNewTrackColor{1, 0.92156863f, 0.015686275f, 1};
  static constexpr Color kUnlockedColor{0, 1, 0, 1};
};

}  // namespace paddock
