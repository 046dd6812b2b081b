// The welcome-back panel: what the unlocked tracks would have earned in the hours the
// player was away (at most 8), paid whenever the panel hides. The game manager shows it at
// the start of the game scene after at least one whole hour away.
#pragma once

#include <vector>

#include "core/Engine.h"

namespace paddock {

class MapManagment;

class Wecomeback_pnl : public Component {
 public:
  void Awake() override;
  static constexpr int32_t kMaxHours = 8;
  static constexpr int32_t kCoinsPerHorseHour = 3;
  static constexpr int32_t kDoubling = 2;

  int32_t Hours = 0;
  int32_t Coins = 0;
  Text* Coins_txt = nullptr;
  ::platform::Slider* slider = nullptr;
  Text* Double_Coins_txt = nullptr;  // the double-reward button's label, as the scene sets it

  // Computed once, before the panel's first shown frame.
  void Start() override;
  // However the panel hides (closed, or by the double-reward grant), it pays what it showed,
  // and the coin bag waiting on the track in view falls.
  void OnDisable() override;

  // The reward for `hours` away: every unlocked track's horses × earning × hours × 3, the
  // whole doubled. Stored values can be as large as the 32-bit range, so the sum is taken
  // wide and the reward saturates at the largest 32-bit amount instead of wrapping.
  static int32_t OfflineReward(const std::vector<MapManagment*>& tracks, int32_t hours);
};

}  // namespace paddock
