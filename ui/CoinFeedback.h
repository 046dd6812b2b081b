// What the player sees and hears when a panel pays coins (the welcome back, a level-up bonus,
// a bonus coin, a gift, an investment): the coin sound, a handful of coins flying from the
// middle of the screen to the coin counter, and the counter counting up to the new total
// instead of jumping. It watches the moments of payment the game already shows, the coin
// effect starting and the reward panel opening, and changes nothing of the game.
#pragma once

#include <vector>

#include "core/Engine.h"

namespace platform {
class ParticleSystem;
class RectTransform;
}  // namespace platform

namespace paddock {

class CoinFeedback : public Component {
 public:
  ::platform::ParticleSystem* coinEffect = nullptr;  // GameManager's Coins_PS
  GameObject* rewardPanel = nullptr;                 // the panel that shows a bonus paid
  ::platform::RectTransform* counter = nullptr;      // where the coins land: the counter's icon
  // The flying coins, hidden between flights, children of a layer that fills the canvas.
  std::vector<::platform::RectTransform*> coins;

  static constexpr float kFlightSeconds = 0.7f;
  static constexpr float kStagger = 0.05f;
  static constexpr float kCountSeconds = 0.8f;
  // Two signs of one payment (a gift's coin effect and its reward panel) come in one frame or
  // close together: one flight serves them.
  static constexpr float kMergeSeconds = 0.5f;

  void Start() override;
  void Update() override;
  void OnCloned(const CloneMap& map) override;

  bool flying() const { return flight_ >= 0; }

 private:
  void Launch();
  float flight_ = -1;  // seconds into the current flight; negative when none
  float sinceLaunch_ = 1e9f;
  bool effectWasPlaying_ = false;
  bool rewardWasOpen_ = false;
  int64_t lastTotal_ = 0;
  Vector2 from_{}, to_{};
};

}  // namespace paddock
