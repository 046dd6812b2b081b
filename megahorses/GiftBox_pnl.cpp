#include "megahorses/GiftBox_pnl.h"

#include <string>

#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "megahorses/MagaHores.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
constexpr const char* kPartsText = "Parts: +1";
constexpr const char* kMessageText =
    "CONTAIN 1 MEGA MACHINE PARTS. IF A PART OF THE RECEIVED MACHINE IS CAUGHT, IT WILL BE AUTOMATICALLY REDEEMED "
    "FOR COINS";
constexpr const char* kLogColorOpen = "<color=yellow>";
constexpr const char* kLogColorClose = "</color>";

void ShowHand(bool shown) {
  if (UiManager* ui = UiManager::inst) ui->Hand->SetActive(shown);
}

std::string PartsText(const MagaHores& mega) {
  return std::to_string(mega.CurrantValue()) + "/" + std::to_string(mega.UnloackValue);
}
}  // namespace

void GiftBox_pnl::Awake() {
  RequireSceneReferences(
      *this, "GiftBox_pnl",
      {PADDOCK_REF(Parts_txt), PADDOCK_REF(msg_txt), PADDOCK_REF(Opan_btn), PADDOCK_REF(megaHores_Pnl)});
}

void GiftBox_pnl::OnEnable() {
  Parts_txt->text = kPartsText;
  msg_txt->text = kMessageText;
  if (GameManager::GameTutorial() == 3) {
    GameManager::GameTutorial() = 4;
    ShowHand(true);
  }
}

MagaHores* GiftBox_pnl::NextPartReceiver() {
  GameManager* gm = GameManager::inst;
  if (!gm) return nullptr;
  const size_t trackCount = gm->AllMapList.size();
  for (size_t k = 0; k < trackCount; ++k) {
    for (MapManagment* track : gm->AllMapList) {
      MapData& d = track->mapData;
      if (d.ThisIslocked() || k >= d.MagaHoresList.size()) continue;
      MagaHores& candidate = d.MagaHoresList[k];
      if (candidate.CurrantValue() < candidate.UnloackValue) return &candidate;
    }
  }
  return nullptr;
}

void GiftBox_pnl::Opan_btn_press() {
  if (GameManager::GiftBoxCounter() >= 1) {
    // The box is spent before its content is known: a box that finds nothing to fill is
    // still used up.
    GameManager::GiftBoxCounter() -= 1;
    if (MagaHores* mega = NextPartReceiver()) {
      mega->CurrantValue() += 1;
      Debug::Log(std::string(kLogColorOpen) + mega->Name + kLogColorClose);
      megaHores_Pnl->Fill(*mega);
      megaHores_Pnl->gameObject()->SetActive(true);
      gameObject()->SetActive(false);
      return;
    }
    RedeemForCoins();
  }
  if (GameManager::GameTutorial() == 4) ShowHand(false);
}

void GiftBox_pnl::RedeemForCoins() {
  // The panel promises that a part nobody can use is paid out in coins: the box pays the
  // bonus of the player's level, as a bonus coin does.
  GameManager* gm = GameManager::inst;
  if (!gm) return;
  const int32_t amount = gm->Bonus();
  GameManager::TotalCoins() += static_cast<int64_t>(amount);
  if (UiManager* ui = UiManager::inst) ui->GetReward(std::to_string(amount), "");
  gm->Coins_PS->Play();
}

void MegaHores_pnl::Awake() {
  RequireSceneReferences(
      *this, "MegaHores_pnl",
      {PADDOCK_REF(Hores_ic), PADDOCK_REF(Value_txt), PADDOCK_REF(Value_slider), PADDOCK_REF(Con_btn)});
}

void MegaHores_pnl::OnEnable() {
  if (GameManager::GameTutorial() == 4) {
    GameManager::GameTutorial() = 5;
    ShowHand(true);
  }
}

void MegaHores_pnl::OnDisable() {
  if (GameManager::GameTutorial() == 5) ShowHand(false);
}

void MegaHores_pnl::Fill(const MagaHores& mega) {
  Hores_ic->sprite = Sprite::Named(mega.MegaHores_ic);
  Value_txt->text = PartsText(mega);
  // The range first, so the new count is not clamped to the previous maximum.
  Value_slider->SetMaxValue(static_cast<float>(mega.UnloackValue));
  Value_slider->SetValue(static_cast<float>(mega.CurrantValue()));
}

}  // namespace paddock
