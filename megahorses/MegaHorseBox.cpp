/*
 * Refreshes a track's rows from the stored part counts and claim flags each frame, and carries a
 * claim from a row's button to the payout. A press copies the row index, gift and track into the
 * shared claim panel and then shows it; the panel's own button later spawns the horse and adds the
 * coins. The rows keep no claim state, so the next Update picks a claim up by itself. Tutorial
 * steps 9 and 10 are tied to this path.
 */
#include "megahorses/MegaHorseBox.h"

#include <charconv>
#include <string>
#include <string_view>

#include "core/AbbrevationUtility.h"
#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "megahorses/Collaction_pnl.h"
#include "platform/Animator.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
// Rows are refreshed every frame; a text that already reads so is left as it is.
void SetText(Text& t, std::string_view text) {
  if (t.text != text) t.text = text;
}

void ShowHand(bool shown) {
  if (UiManager* ui = UiManager::inst) ui->Hand->SetActive(shown);
}
}  // namespace

void MegaHorseBox::Awake() {
  RequireSceneReferences(*this, "MegaHorseBox", {PADDOCK_REF(GetBtn_Active_Spr), PADDOCK_REF(GetBtn_Deactive_Spr)});
}

void MegaHorseBox::Update() {
  if (!mapManagment) return;
  const std::vector<MagaHores>& list = mapManagment->mapData.MagaHoresList;
  for (size_t r = 0; r < Hores.size() && r < list.size(); ++r) {
    const MagaHores& m = list[r];
    ::paddock::Hores& row = Hores[r];
    const int32_t parts = m.CurrantValue();
    const bool complete = parts >= m.UnloackValue;
    if (row.MapName_txt) SetText(*row.MapName_txt, m.Name);
    if (row.Value_txt) {
      // "parts/needed": two 32-bit numbers and the slash always fit.
      char buf[32];
      // A 32-bit number takes at most 11 characters, so the slash lands inside the first 12; 3
      // parts of 10 give "3/10".
      char* mid = std::to_chars(buf, buf + 12, parts).ptr;
      *mid = '/';
      char* end = std::to_chars(mid + 1, buf + sizeof buf, m.UnloackValue).ptr;
      SetText(*row.Value_txt, std::string_view(buf, static_cast<size_t>(end - buf)));
    }
    if (row.Hores_ic) {
      // While icon is null the lookup runs again, even for an unchanged name.
      if (!row.icon || row.iconName != m.MegaHores_ic) {
        row.iconName = m.MegaHores_ic;
        row.icon = Sprite::Named(m.MegaHores_ic);
      }
      row.Hores_ic->sprite = row.icon;
    }
    if (!row.Claim_btn) continue;
    const bool claimed = m.IsClailed();
    row.Claim_btn->gameObject()->SetActive(complete);
    row.Claim_btn->interactable = !claimed;
    if (Text* caption = row.Claim_btn->gameObject()->GetComponentInChildren<Text>())
      SetText(*caption, claimed ? kClaimedCaption : kClaimCaption);
    // Reads the active flag set just above, so the count and the button never show together.
    if (row.Value_txt) row.Value_txt->gameObject()->SetActive(!row.Claim_btn->gameObject()->activeSelf());
    if (Image* img = row.Claim_btn->image())
      img->sprite = row.Claim_btn->interactable ? GetBtn_Active_Spr : GetBtn_Deactive_Spr;
  }
}

void MegaHorseBox::Claim_btn_press(int32_t no) {
  UiManager* ui = UiManager::inst;
  if (!ui || !mapManagment) return;
  const std::vector<MagaHores>& list = mapManagment->mapData.MagaHoresList;
  assert(no >= 0 && static_cast<size_t>(no) < list.size() && "Claim_btn_press: a row past the track's mega horses");
  if (no < 0 || static_cast<size_t>(no) >= list.size()) return;
  const MagaHores& m = list[static_cast<size_t>(no)];
  MegaHorseUnlock_pnl& panel = *ui->MegaHoresUnlock_pnl;
  // Filled before the panel is shown, because its OnEnable turns Pricevalue into text.
  panel.No = no;
  panel.Horse_ic->sprite = Sprite::Named(m.MegaHores_ic);
  panel.Pricevalue = m.GiftCoins;
  panel.mapManagment = mapManagment;
  // Showing a hidden panel runs its show hook here, before the tutorial check below.
  panel.gameObject()->SetActive(true);
  // If the panel's hook has just moved the step from 9 to 10, this test fails and the hand stays
  // up.
  if (GameManager::GameTutorial() == 9) ShowHand(false);
}

void MegaHorseBox::OnCloned(const CloneMap& map) {
  for (::paddock::Hores& row : Hores) {
    map.Remap(row.MapName_txt);
    map.Remap(row.Hores_ic);
    map.Remap(row.Value_txt);
    map.Remap(row.Claim_btn);
  }
}

void MegaHorseUnlock_pnl::Awake() {
  RequireSceneReferences(*this, "MegaHorseUnlock_pnl",
                         {PADDOCK_REF(Horse_ic), PADDOCK_REF(Pricevalue_txt), PADDOCK_REF(Get_btn)});
}

void MegaHorseUnlock_pnl::OnEnable() {
  // The float is for display only and loses exact units above 16,777,216; the payout uses the
  // integer.
  Pricevalue_txt->text = AbbrevationUtility::AbbreviateNumber(static_cast<float>(Pricevalue));
  if (GameManager::GameTutorial() == 9) {
    GameManager::GameTutorial() = 10;
    ShowHand(true);
  }
}

void MegaHorseUnlock_pnl::Get_btn_press() {
  if (!mapManagment) return;
  std::vector<MagaHores>& list = mapManagment->mapData.MagaHoresList;
  if (No < 0 || static_cast<size_t>(No) >= list.size()) return;
  // The panel stays up while its closing animation runs: a second press in that time must
  // neither spawn the horse again nor pay the gift twice.
  if (list[static_cast<size_t>(No)].IsClailed()) return;
  // Without a collection screen or an animator the claim still goes through, only without the
  // closing animation.
  if (Collaction_pnl* collection = world().FindObjectOfType<Collaction_pnl>())
    if (auto* anim = collection->GetComponent<Animator>()) anim->Play(kPopupClose);
  // Nothing in this method sets the claimed flag itself, so the check above relies on this call to
  // do it.
  mapManagment->GanaretMegaHores(No);
  GameManager::TotalCoins() += static_cast<int64_t>(Pricevalue);
  if (GameManager* gm = GameManager::inst) gm->Coins_PS->Play();
  if (GameManager::GameTutorial() == 10) ShowHand(false);
}

}  // namespace paddock
