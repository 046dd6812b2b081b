// What the automatic player knows to do here: watch every video offered. It presses the
// watch-video button of each panel once while the panel stays open, sits through the video
// while its countdown runs, and closes it once the reward is earned.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/lib/AutoPlayer.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace paddock::app {

using namespace ::platform;

namespace {

// What the ads overlay shows (platform/AdsSimulated.h), as a player reads it.
constexpr std::string_view kOverlay = "AdOverlay";
constexpr std::string_view kCountdown = "Countdown";
constexpr std::string_view kClose = "Close";
// Every watch-video button of the game's panels is named so.
constexpr std::string_view kWatchVideo = "WatchVideo";

struct Memory {
  const World* world = nullptr;
  // Panels whose video was asked for while they stayed open, by name.
  std::unordered_set<std::string> asked;
};
std::unordered_map<const AutoPlayer*, Memory> gMemory;

GameObject* Child(GameObject* parent, std::string_view name) {
  for (GameObject* c : parent->children())
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace

bool AutoPlayer::ActAds() {
  if (GameObject* overlay = sight_.Find(world(), kOverlay)) {
    GameObject* countdown = Child(overlay, kCountdown);
    // Watching is the whole action while the count runs.
    if (Shown(countdown)) return true;
    GameObject* close = Child(overlay, kClose);
    return close && Press(sight_.Get<Button>(world(), close));
  }

  GameObject* canvas = sight_.Find(world(), "Canvas");
  if (!canvas) return false;
  Memory& memory = gMemory[this];
  if (memory.world != &world()) memory = Memory{&world(), {}};
  // (Nearly always nothing is remembered: no name to hash for every hidden child then.)
  if (!memory.asked.empty())
    for (GameObject* child : canvas->children())
      if (!Shown(child)) memory.asked.erase(child->name);
  // The topmost panel first: it is the one a player sees.
  const std::vector<GameObject*>& panels = sight_.Panels(world(), canvas);
  for (size_t i = panels.size(); i-- > 0;) {
    GameObject* panel = panels[i];
    if (!Shown(panel) || panel->name.size() <= 4 || (!memory.asked.empty() && memory.asked.count(panel->name)))
      continue;
    for (Button* b : sight_.Buttons(world(), panel)) {
      if (!b->gameObject()->name.starts_with(kWatchVideo)) continue;
      // A panel that just popped up takes no tap yet: it is asked again on a later look.
      if (!Press(b)) continue;
      memory.asked.insert(panel->name);
      return true;
    }
  }
  return false;
}

}  // namespace paddock::app
