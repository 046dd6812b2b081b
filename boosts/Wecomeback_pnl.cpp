#include "boosts/Wecomeback_pnl.h"

#include <algorithm>

#include "boosts/Coins_Potli_Managment.h"
#include "core/AbbrevationUtility.h"
#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "core/TargetTime.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"

namespace paddock {

namespace {
// Wide enough for any product of four 32-bit factors, summed over the tracks.
__extension__ typedef __int128 Wide;
}  // namespace

void Wecomeback_pnl::Awake() {
  RequireSceneReferences(*this, "Wecomeback_pnl",
                         {PADDOCK_REF(Coins_txt), PADDOCK_REF(slider), PADDOCK_REF(Double_Coins_txt)});
}

int32_t Wecomeback_pnl::OfflineReward(const std::vector<MapManagment*>& tracks, int32_t hours) {
  Wide sum = 0;
  for (const MapManagment* track : tracks) {
    const MapData& d = track->mapData;
    if (d.ThisIslocked()) continue;
    // A negative stored count or earning is damage, not a debt: it adds nothing.
    const int64_t horses = std::max<int32_t>(d.TotalHores(), 0);
    const int64_t earning = std::max<int32_t>(d.HoresEarnCoin(), 0);
    sum += static_cast<Wide>(horses) * earning * hours * kCoinsPerHorseHour;
  }
  sum *= kDoubling;
  return static_cast<int32_t>(std::clamp<Wide>(sum, 0, INT32_MAX));
}

void Wecomeback_pnl::Start() {
  Coins = 0;
  // A clock set back gives negative hours; the panel never takes coins away.
  Hours = std::clamp(TargetTime::GetDifferenceHours(keys::kOffLineGameEarnig), 0, kMaxHours);
  Debug::LogError("Hours =" + std::to_string(Hours));
  if (GameManager::inst) Coins = OfflineReward(GameManager::inst->AllMapList, Hours);
  Coins_txt->text = AbbrevationUtility::AbbreviateNumber(static_cast<float>(Coins));
  slider->SetValue(static_cast<float>(Hours));
}

void Wecomeback_pnl::OnDisable() {
  GameManager::TotalCoins() += static_cast<int64_t>(Coins);
  // Nothing to sparkle for while the scene is being taken down.
  if (world().quitting()) return;
  GameManager* gm = GameManager::inst;
  if (!gm) return;
  gm->Coins_PS->Play();
  // An hour or more away also earns the coin bag waiting on the track in view.
  if (gm->CurrantMap) Coins_Potli_Managment::DropWaitingBag(*gm->CurrantMap);
}

}  // namespace paddock
