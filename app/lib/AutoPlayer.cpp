#include "app/lib/AutoPlayer.h"

#include "platform/UI.h"
#include "platform/World.h"
#include "ui/UiManager.h"

namespace paddock::app {

using namespace ::platform;

Policy ParsePolicy(std::string_view name) {
  if (name == "idle") return Policy::Idle;
  if (name == "casual") return Policy::Casual;
  return Policy::Greedy;
}

std::string_view PolicyName(Policy p) {
  switch (p) {
    case Policy::Idle:
      return "idle";
    case Policy::Casual:
      return "casual";
    case Policy::Greedy:
      return "greedy";
  }
  return "greedy";
}

namespace {
// What a player taps to dismiss a panel.
constexpr std::string_view kDismissNames[] = {"Close", "Ok", "Accept", "Continue", "Collect"};

bool IsShown(const GameObject* obj) { return obj && obj->activeInHierarchy(); }

bool Usable(const Button* b) { return b && b->interactable && b->gameObject()->activeInHierarchy(); }

Button* FindDismiss(Sight& sight, const World& world, GameObject* panel) {
  const std::vector<Button*> buttons = sight.Buttons(world, panel);
  for (std::string_view name : kDismissNames)
    for (Button* b : buttons)
      if (b->gameObject()->name == name && Usable(b)) return b;
  return nullptr;
}
}  // namespace

void AutoPlayer::Update() {
  played += world().deltaTime();
  if (SessionOver()) return;
  cooldown_ -= world().deltaTime();
  if (cooldown_ > 0) return;
  if (Act()) cooldown_ = actionInterval;
}

bool AutoPlayer::Press(Button* button) {
  if (!Usable(button)) return false;
  if (!world().Service<UIService>().Click(*button)) return false;
  ++clicks;
  return true;
}

bool AutoPlayer::ClosePanels() {
  GameObject* canvas = sight_.Find(world(), "Canvas");
  if (!canvas) return false;
  // The topmost panel is the last shown child of the canvas. (The list holds until the
  // structure changes, which only a press that took does.)
  const std::vector<GameObject*>& panels = sight_.Panels(world(), canvas);
  for (size_t i = panels.size(); i-- > 0;) {
    GameObject* child = panels[i];
    if (!IsShown(child) || child->name.size() <= 4) continue;
    if (Press(FindDismiss(sight_, world(), child))) return true;
  }
  return false;
}

bool AutoPlayer::Act() {
  UiManager* ui = UiManager::inst;
  if (!ui) return false;
  if (policy != Policy::Idle) {
    // Panels that offer something worth more than closing them come first.
    if (ActAds() || ActMegaHorses() || ActInterface() || ActBoosts()) return true;
  }
  if (ClosePanels()) return true;
  if (policy == Policy::Idle) return false;
  if (Press(ui->UpdateLevel_btn)) return true;
  return false;
}

}  // namespace paddock::app
