// What the automatic player knows to do here: level the player up, buy tracks and play on
// the best one it owns. It reads what the screen shows (the track buttons' looks, the coin
// total, the prices on them) and acts only by pressing.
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

GameObject* Child(Button* b, int i) {
  GameObject* obj = b->gameObject();
  return static_cast<int>(obj->children().size()) > i ? obj->GetChild(i) : nullptr;
}
}  // namespace

bool AutoPlayer::ActInterface() {
  UiManager* ui = UiManager::inst;
  GameManager* gm = GameManager::inst;
  if (!ui || !gm) return false;
  if (Press(ui->MainLevelUp_btn)) return true;

  const size_t n = std::min(ui->AllLevel_btn_List.size(), gm->AllMapList.size());
  // A track for sale that the coins cover is bought at once; the newest first.
  bool saving = false;
  for (size_t i = n; i-- > 0;) {
    GameObject* buy = Child(ui->AllLevel_btn_List[i], kBuyControl);
    if (!Shown(buy)) continue;
    const int64_t price = gm->AllMapList[i]->mapData.UnlockPrice_;
    if (GameManager::TotalCoins() < price) {
      // Small level-ups still pay back sooner than the track would; dear ones wait for it.
      if (MapManagment* current = gm->CurrantMap)
        saving = saving || int64_t{current->mapData.LevelUpdateValue()} * kSaveFromPriceShare >= price;
      continue;
    }
    if (Press(sight_.Get<Button>(world(), buy))) return true;
  }
  // Play on the newest owned track: each track pays more per horse than the one before.
  for (size_t i = n; i-- > 0;) {
    Button* b = ui->AllLevel_btn_List[i];
    const bool owned = b->interactable && !Shown(Child(b, kBuyControl));
    if (!owned) continue;
    if (Shown(Child(b, kSelectedMark))) break;
    if (Press(b)) return true;
    break;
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
