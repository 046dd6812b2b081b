// What the automatic player knows to do here: tap every bonus coin that flies by, take every
// boost offer and the one-minute double earning (open the panel, ask once for its video),
// and leave the welcome-back, reward and investment panels to the panel closer, which
// collects them.
#include <map>

#include "app/lib/AutoPlayer.h"
#include "boosts/Bonus_Coin.h"
#include "boosts/TimedBoost.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "ui/UiManager.h"

namespace paddock::app {

using namespace ::platform;

namespace {

constexpr std::string_view kWatchVideo = "WatchVideo";
// The one-minute double earning is on offer all the time; it is tried again only this long
// after the last try, and only while no double earning runs.
constexpr double kDoubleEarningRetry = 20;

// What the player remembers of an offer while it stays on screen: an offer it has answered
// is not opened again, so a panel whose video is not to be had is closed once rather than
// opened over and over. Anything remembered by another player or from another run is void.
struct OfferMemory {
  const AutoPlayer* player = nullptr;
  const World* world = nullptr;
  double seenAt = 0;
  double openedAt = 0;
  bool opened = false;
  bool asked = false;
};
std::map<const GameObject*, OfferMemory> gOffers;

OfferMemory& Remember(const AutoPlayer& player, const GameObject* obj) {
  OfferMemory& m = gOffers[obj];
  World& w = player.world();
  if (m.player != &player || m.world != &w || m.seenAt > w.time()) m = {&player, &w};
  m.seenAt = w.time();
  return m;
}

bool AnyPanelShown(Sight& sight, const World& world, const GameObject* canvas) {
  for (const GameObject* panel : sight.Panels(world, canvas))
    if (panel->activeInHierarchy()) return true;
  return false;
}

Button* ChildButton(Sight& sight, const World& world, GameObject* panel, std::string_view name) {
  if (!panel) return nullptr;
  for (Button* b : sight.Buttons(world, panel))
    if (b->gameObject()->name == name) return b;
  return nullptr;
}

}  // namespace

bool AutoPlayer::ActBoosts() {
  UiManager* ui = UiManager::inst;
  GameObject* canvas = sight_.Find(world(), "Canvas");
  if (!ui || !canvas) return false;

  GameObject* offers[] = {ui->BootTime, ui->Plus2Hores, ui->TwoXExperience};
  for (GameObject* offer : offers) {
    if (!offer) continue;
    auto* boost = sight_.Get<TimedBoost>(world(), offer);
    // Gone from the screen, or taken (its timer shows): the next showing is a new offer.
    if (!Shown(offer) || (boost && Shown(boost->Timer)))
      gOffers.erase(offer);
    else
      Remember(*this, offer);
  }

  // A bonus coin pays only while it flies: tap it first.
  for (GameObject* child : sight_.ChildrenWith<Bonus_Coin>(world(), canvas))
    if (Shown(child) && Press(sight_.Get<Button>(world(), child))) return true;

  // Ask once for the video of a panel opened for an offer.
  for (GameObject* offer : offers) {
    auto it = gOffers.find(offer);
    if (it == gOffers.end()) continue;
    auto* boost = sight_.Get<TimedBoost>(world(), offer);
    OfferMemory& m = it->second;
    if (!boost || !m.opened || m.asked || !Shown(boost->ConfirmationPanel())) continue;
    // Asked once it took the tap: a panel that just popped up takes none yet.
    if (Press(ChildButton(sight_, world(), boost->ConfirmationPanel(), kWatchVideo))) {
      m.asked = true;
      return true;
    }
  }
  if (Shown(ui->Reward_pnl)) {
    OfferMemory& m = Remember(*this, ui->Reward_pnl);
    if (!m.asked && Press(ChildButton(sight_, world(), ui->Reward_pnl, kWatchVideo))) {
      m.asked = true;
      return true;
    }
  } else {
    gOffers.erase(ui->Reward_pnl);
  }

  // New offers only when nothing else is open.
  if (AnyPanelShown(sight_, world(), canvas)) return false;
  for (GameObject* offer : offers) {
    auto it = gOffers.find(offer);
    if (it == gOffers.end() || it->second.opened) continue;
    if (Press(sight_.Get<Button>(world(), offer))) {
      it->second.opened = true;
      return true;
    }
  }
  if (Button* twoX = ui->TwoX1Min_btn; twoX && Shown(twoX->gameObject())) {
    const bool earning = ui->Two_x_Earning_slider && ui->Two_x_Earning_slider->value() > 0;
    OfferMemory& m = Remember(*this, twoX->gameObject());
    const bool due = !m.opened || world().time() - m.openedAt >= kDoubleEarningRetry;
    if (!earning && due && Press(twoX)) {
      m.opened = true;
      m.openedAt = world().time();
      return true;
    }
  }
  return false;
}

}  // namespace paddock::app
