// The bonus coin that flies across the main screen. A plain coin pays a bonus when tapped
// and shows the reward panel; an investment coin opens the investment panel, whose video
// pays the amount fixed when the coin was cloned. Either way a tapped coin removes itself.
#pragma once

#include "core/Engine.h"

namespace paddock {

class Bonus_Coin : public Component {
 public:
  Bonus_Coin();

  // Set on an investment coin.
  bool GetBonusAfterVideo = false;

  // Hooks the tap of the coin's own button, so a clone answers for itself; the template
  // must stay hidden (never awake), or its hook would be copied into every clone.
  void Awake() override;
  void Bonus_Coin_press();
  // Removes the coin; the flight animations call it when they end.
  void Destroy();

  // The flight animation is chosen by this animator parameter, 1 to 5.
  static constexpr const char* kNoOfAnim = "NoOfAnim";
  static constexpr int kFlightCount = 5;
  // The animation event that ends a flight.
  static constexpr const char* kDestroy = "Destroy";
};

}  // namespace paddock
