// An automatic player. It acts only as a person would: it looks at what the screen shows
// and presses buttons that are shown and interactable, through the same input path as the
// mouse, at most a few times a second. It never calls into the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/lib/AutoPlayerSight.h"
#include "platform/Object.h"

namespace platform {
class Button;
}

namespace paddock::app {

enum class Policy { Idle, Greedy, Casual };

Policy ParsePolicy(std::string_view name);
std::string_view PolicyName(Policy p);

class AutoPlayer : public platform::Component {
 public:
  explicit AutoPlayer(Policy policy = Policy::Greedy) : policy(policy) {}
  Policy policy;
  // Seconds between two actions: a quick but human pace.
  float actionInterval = 0.35f;
  int clicks = 0;
  // The casual player comes for short sessions: once it has played `sessionLength` seconds
  // it puts the phone away and stops acting; the simulator then closes the game and opens
  // it again hours later. 0 means no end (the other players, and casual in a headless run).
  double sessionLength = 0;
  double played = 0;
  bool SessionOver() const { return policy == Policy::Casual && sessionLength > 0 && played >= sessionLength; }

  void Update() override;

  // Presses `button` through the input path if it is shown and interactable.
  bool Press(platform::Button* button);
  // Asked some forty times a frame (every child of the canvas, every track button): inline.
  bool Shown(const platform::GameObject* obj) const { return obj && obj->activeInHierarchy(); }

 private:
  // One action, if any is worth taking; true when something was pressed. Each feature
  // teaches the player its own controls, in its own file.
  bool Act();
  bool ClosePanels();
  bool ActBoosts();      // app/lib/AutoPlayer_Boosts.cpp
  bool ActMegaHorses();  // app/lib/AutoPlayer_MegaHorses.cpp
  bool ActInterface();   // app/lib/AutoPlayer_Interface.cpp
  bool ActAds();         // app/lib/AutoPlayer_Ads.cpp
  // Swipes the track row towards `button` when it lies outside the row's view; false when
  // it is in view (and something else keeps it from being pressed).
  bool Reveal(platform::Button* button);
  float cooldown_ = 0;
  // What the player remembers of its purchases: when the last one was seen (played
  // seconds), the levels and tracks it counted then, and whether this session's return
  // has been spent.
  double lastPurchaseAt_ = 0;
  int64_t purchasesSeen_ = -1;
  bool returnSpent_ = false;
  Sight sight_;
};

}  // namespace paddock::app
