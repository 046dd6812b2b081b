// What the automatic player knows to do here: level the player up, buy tracks and play on
// the best one it owns. It reads what the screen shows (the track buttons' looks, the coin
// total, the prices on them) and acts only by pressing.
#include <algorithm>

#include "app/lib/AutoPlayer.h"
#include "core/GameManager.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock::app {

using namespace ::platform;

namespace {
// The children of a track button: 0 the selected mark, 4 the buy control.
constexpr int kSelectedMark = 0;
constexpr int kBuyControl = 4;
// A track level-up dearer than this share of a track for sale waits for the track.
constexpr int64_t kSaveFromPriceShare = 10;
// After this long without a purchase the player looks at its older tracks for a level-up
// that pays back more per coin than the one it waits for; at most a tenth of that.
constexpr double kLookAround = 200;
constexpr int64_t kOlderShare = 10;
// A returning player spends what it finds on coming back within this much play.
constexpr double kReturnWindow = 60;

GameObject* Child(Button* b, int i) {
  GameObject* obj = b->gameObject();
  return static_cast<int>(obj->children().size()) > i ? obj->GetChild(i) : nullptr;
}

// What one more level earns per coin it costs, as the track's panel shows it: every horse
// earns the step more at each finish.
double GainPerCoin(const MapData& d) {
  const double cost = d.LevelUpdateValue();
  return cost > 0 ? static_cast<double>(d.HoresEarningUpdateValue) * d.TotalHores() / cost : 0;
}

Vector2 Middle(const RectTransform& rt) {
  Vector3 c[4];
  rt.GetWorldCorners(c);
  return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}
}  // namespace

bool AutoPlayer::Reveal(Button* button) {
  GameObject* strip = button ? button->gameObject()->parent() : nullptr;
  GameObject* row = strip ? strip->parent() : nullptr;
  auto* rowRect = row ? row->GetComponent<RectTransform>() : nullptr;
  auto* rect = button ? button->GetComponent<RectTransform>() : nullptr;
  if (!rowRect || !rect) return false;
  Vector3 c[4];
  rowRect->GetWorldCorners(c);
  const float left = std::min(c[0].x, c[2].x), right = std::max(c[0].x, c[2].x);
  const float width = right - left;
  const Vector2 at = Middle(*rowRect);
  Vector3 b[4];
  rect->GetWorldCorners(b);
  const float bLeft = std::min(b[0].x, b[2].x), bRight = std::max(b[0].x, b[2].x);
  if (bLeft >= left - 1 && bRight <= right + 1) return false;
  const float x = (bLeft + bRight) / 2;
  // One swipe of most of the row's width towards the button, as a thumb does; not when
  // a panel lies over the row.
  const float dx = std::clamp(at.x - x, -0.7f * width, 0.7f * width);
  if (world().Service<UIService>().RouteAt({at.x - dx / 2, at.y}).scroll != row->GetComponent<ScrollRect>())
    return false;
  world().PushPointer({PointerEvent::Kind::Down, {at.x - dx / 2, at.y}});
  world().PushPointer({PointerEvent::Kind::Move, {at.x + dx / 2, at.y}});
  world().PushPointer({PointerEvent::Kind::Up, {at.x + dx / 2, at.y}});
  ++clicks;
  return true;
}

bool AutoPlayer::ActInterface() {
  UiManager* ui = UiManager::inst;
  GameManager* gm = GameManager::inst;
  if (!ui || !gm) return false;
  if (Press(ui->MainLevelUp_btn)) return true;

  const size_t n = std::min(ui->AllLevel_btn_List.size(), gm->AllMapList.size());
  const int64_t coins = GameManager::TotalCoins();
  // A purchase shows as a level more on a track's button, or a track owned.
  int64_t seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const MapData& d = gm->AllMapList[i]->mapData;
    seen += d.CurrantLevel() + (d.ThisIslocked() ? 0 : 1);
  }
  if (seen != purchasesSeen_) {
    purchasesSeen_ = seen;
    lastPurchaseAt_ = played;
  }

  if (n == 0) return false;
  // Play on the newest owned track: each track pays more per horse than the one before.
  size_t newest = 0;
  for (size_t i = n; i-- > 0;) {
    Button* b = ui->AllLevel_btn_List[i];
    if (b->interactable && !Shown(Child(b, kBuyControl))) {
      newest = i;
      break;
    }
  }

  // A track for sale that the coins cover is bought at once; the newest first.
  bool saving = false;
  int64_t savingFor = 0;
  for (size_t i = n; i-- > 0;) {
    GameObject* buy = Child(ui->AllLevel_btn_List[i], kBuyControl);
    if (!Shown(buy)) continue;
    const int64_t price = gm->AllMapList[i]->mapData.UnlockPrice_;
    if (coins < price) {
      // Small level-ups still pay back sooner than the track would; dear ones wait for it.
      // (Weighed against the newest track's level-up, whichever track is shown.)
      if (int64_t{gm->AllMapList[newest]->mapData.LevelUpdateValue()} * kSaveFromPriceShare >= price && !saving) {
        saving = true;
        savingFor = price;
      }
      continue;
    }
    if (Press(sight_.Get<Button>(world(), buy))) return true;
    if (Reveal(ui->AllLevel_btn_List[i])) return true;
  }

  size_t target = newest;
  bool diverted = false;  // a level-up while saving, chosen above
  // When what it waits for is far off, an older track whose next level pays back more per
  // coin gets it, if it costs little beside the wait; so does a return's first minute.
  if (policy != Policy::Idle) {
    const MapData& top = gm->AllMapList[newest]->mapData;
    const int64_t waitingFor = saving ? savingFor : int64_t{top.LevelUpdateValue()};
    const bool returning = played < kReturnWindow && !returnSpent_;
    if (coins < waitingFor && (returning || played - lastPurchaseAt_ >= kLookAround)) {
      // Saving, the newest track's own level-up is a diversion like any other.
      double best = saving ? 0 : GainPerCoin(top);
      for (size_t i = 0; i < (saving ? newest + 1 : newest); ++i) {
        const MapData& d = gm->AllMapList[i]->mapData;
        const int64_t cost = d.LevelUpdateValue();
        if (d.ThisIslocked() || cost > coins || cost * kOlderShare > waitingFor) continue;
        if (const double g = GainPerCoin(d); g > best) {
          best = g;
          target = i;
          diverted = true;
        }
      }
      if (!diverted) returnSpent_ = true;
    }
  }
  Button* b = ui->AllLevel_btn_List[target];
  if (!Shown(Child(b, kSelectedMark))) {
    if (Press(b)) return true;
    if (Reveal(b)) return true;
    return false;
  }
  if (diverted) {
    returnSpent_ = true;
    return Press(ui->UpdateLevel_btn);
  }
  if (saving && policy != Policy::Idle) {  // casual plays its sessions as greedy does
    // Saving for a track: the next one pays several times more per horse than any level-up
    // of this one, so the track level-up waits while everything else goes on.
    if (ActBoosts() || ClosePanels()) return true;
    return true;
  }
  return false;
}

}  // namespace paddock::app
