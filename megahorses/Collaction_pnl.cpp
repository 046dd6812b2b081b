/*
 * Drives the collection panel, its per-track achievement boxes and the tutorial stages 6 to 9 that
 * play out on it. Opening the panel hands each box its track; from then on the boxes poll that
 * track's stored values every frame, and a press on the get button writes new ones back. The stage
 * lives in the preference store: Update moves it forward when the right panels are open, and the
 * button handlers only hide the hand.
 */
#include "megahorses/Collaction_pnl.h"

#include <string>

#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
constexpr const char* kBonusLabel = "Current Speed Bonus: +";
constexpr const char* kSpeedLabel = "Speed\n";
constexpr const char* kPercent = "%";
// A fill at or above this many points makes the achievement ready.
constexpr int32_t kFullFill = 100;
constexpr int32_t kStarsPerCycle = 5;
constexpr int32_t kIncreaseStep = 5;

bool Shown(const GameObject* obj) { return obj && obj->activeSelf(); }

void ShowHand(bool shown) {
  if (UiManager* ui = UiManager::inst) ui->Hand->SetActive(shown);
}

// The tutorial moves on by one and points the hand at the next step.
void Advance(int32_t from) {
  // Callers pass the stage they have just tested, so storing the next one makes that test fail
  // from then on and each step fires once.
  GameManager::GameTutorial() = from + 1;
  ShowHand(true);
}

template <class T>
T* ChildComponent(GameObject* parent, size_t i) {
  if (!parent || i >= parent->children().size()) return nullptr;
  return parent->GetChild(static_cast<int>(i))->GetComponent<T>();
}

// An object without a parent gives 0, the same as a first child.
int SiblingIndex(const GameObject& obj) {
  const GameObject* parent = obj.parent();
  if (!parent) return 0;
  const auto& sib = parent->children();
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i] == &obj) return static_cast<int>(i);
  return 0;
}
}  // namespace

void Collaction_pnl::Awake() {
  RequireSceneReferences(*this, "Collaction_pnl",
                         {PADDOCK_REF(GiftBox_pnl), PADDOCK_REF(AchivementParent), PADDOCK_REF(MegaHoresParent),
                          PADDOCK_REF(Achivement_btn), PADDOCK_REF(Achivement_pnl), PADDOCK_REF(MegaHores_pnl)});
}

// The badge is found by position: it must stay the first child of the achievement button.
GameObject* Collaction_pnl::Badge() const {
  if (Achivement_btn->gameObject()->children().empty()) return nullptr;
  return Achivement_btn->gameObject()->GetChild(0);
}

void Collaction_pnl::OnEnable() {
  GameManager& gm = *GameManager::inst;
  GiftBox_pnl->SetActive(GameManager::GiftBoxCounter() > 0);
  // Tracks and boxes are paired by index, so the children of both parents must follow the order of
  // AllMapList; a track without a matching child is skipped.
  for (size_t i = 0; i < gm.AllMapList.size(); ++i)
    if (auto* box = ChildComponent<AchivemantBox>(AchivementParent, i)) box->mapManagment = gm.AllMapList[i];
  for (size_t i = 0; i < gm.AllMapList.size(); ++i)
    if (auto* box = ChildComponent<MegaHorseBox>(MegaHoresParent, i)) box->mapManagment = gm.AllMapList[i];
  if (GameManager::GameTutorial() == 6) ShowHand(false);
  if (GameObject* badge = Badge()) {
    bool ready = false;
    for (MapManagment* track : gm.AllMapList) {
      if (track->mapData.CurrantSpeedBonus_sliderValue() >= kFullFill) {
        // One full track is enough, but the badge stays off while the achievement panel is already
        // open.
        ready = !Shown(Achivement_pnl);
        break;
      }
    }
    badge->SetActive(ready);
  }
}

void Collaction_pnl::Update() {
  GameManager& gm = *GameManager::inst;
  UiManager* ui = UiManager::inst;
  // The tutorial below watches the first track alone, so an empty list must stop here.
  if (gm.AllMapList.empty() || !ui) return;
  MapManagment& first = *gm.AllMapList[0];
  const bool giftShown = Shown(GiftBox_pnl);
  GameObject* boxMegaPanel = nullptr;
  // The leading :: reaches the class, because inside this class the plain name means the member
  // GiftBox_pnl.
  if (auto* g = GiftBox_pnl->GetComponent<::paddock::GiftBox_pnl>())
    if (g->megaHores_Pnl) boxMegaPanel = g->megaHores_Pnl->gameObject();
  const bool firstFull = first.mapData.CurrantSpeedBonus_sliderValue() >= kFullFill;

  // The stage is read afresh in each test, so 6 can pass through 7 to 8 in one frame if the
  // achievement panel is already open. Stage 8 cannot follow at once, since its test needs that
  // panel hidden.
  if (!giftShown && !Shown(ui->MegaHores_Pnl) && firstFull && GameManager::GameTutorial() == 6) Advance(6);
  if (!giftShown && !Shown(boxMegaPanel) && Shown(Achivement_pnl) && firstFull && GameManager::GameTutorial() == 7)
    Advance(7);
  if (Shown(MegaHores_pnl) && !giftShown && !Shown(Achivement_pnl) && !Shown(boxMegaPanel) &&
      !first.mapData.MagaHoresList.empty() && first.mapData.MagaHoresList[0].IsComplete() &&
      GameManager::GameTutorial() == 8)
    Advance(8);
}

void Collaction_pnl::OnDisable() {
  if (GameManager::GameTutorial() == 9) ShowHand(false);
}

void Collaction_pnl::Achivment_btn_press() {
  const int32_t stage = GameManager::GameTutorial();
  // At stage 7 the hand returns when Update moves on to 8; no later step here brings it back after
  // 9.
  if (stage == 7 || stage == 9) ShowHand(false);
  if (GameObject* badge = Badge()) badge->SetActive(false);
}

void Collaction_pnl::Gift_btn_press() { GiftBox_pnl->SetActive(true); }

void AchivemantBox::Awake() {
  RequireSceneReferences(
      *this, "AchivemantBox",
      {PADDOCK_REF(MapName_txt), PADDOCK_REF(CurrantBonusSpeed_txt), PADDOCK_REF(Map_ic), PADDOCK_REF(CurrantSpeed_txt),
       PADDOCK_REF(CurrantSpeed_Slider), PADDOCK_REF(CurrantSpeed_Star_Slider), PADDOCK_REF(Get_btn),
       PADDOCK_REF(GetBtn_Active_Spr), PADDOCK_REF(GetBtn_Deactive_Spr)});
}

void AchivemantBox::Update() {
  if (!mapManagment) return;
  const MapData& d = mapManagment->mapData;
  CurrantBonusSpeed_txt->text = kBonusLabel + std::to_string(d.CurrantSpeedBonus_Increse_Value()) + kPercent;
  MapName_txt->text = d.MapName;
  CurrantSpeed_txt->text = kSpeedLabel + std::to_string(d.CurrantSpeedBonus()) + kPercent;
  CurrantSpeed_Slider->SetValue(static_cast<float>(d.CurrantSpeedBonus_sliderValue()));
  CurrantSpeed_Star_Slider->SetValue(static_cast<float>(d.CurrantSpeedBonus_StarSliderValue()));
  // The slider clamps to its range, so any stored fill at or past the maximum counts as full.
  Get_btn->interactable = CurrantSpeed_Slider->value() == CurrantSpeed_Slider->maxValue();
  if (Image* img = Get_btn->image()) img->sprite = Get_btn->interactable ? GetBtn_Active_Spr : GetBtn_Deactive_Spr;
  if (UiManager::inst) {
    const std::vector<Button*>& buttons = UiManager::inst->AllLevel_btn_List;
    // The box's place among its siblings selects the level button whose icon it copies, so both
    // must keep the same track order.
    const size_t i = static_cast<size_t>(SiblingIndex(*gameObject()));
    if (i < buttons.size())
      if (Image* icon = buttons[i]->image()) Map_ic->sprite = icon->sprite;
  }
}

// With the defaults (bonus 5, step 5, stars 0), five presses raise the stars to 5 and the bonus to
// 30. The sixth finds 5 stars, adds the old step for 35, clears the stars and lifts the step to
// 10, so the seventh gives 45.
void AchivemantBox::Get_btn_press() {
  if (!mapManagment) return;
  const MapData& d = mapManagment->mapData;
  d.CurrantSpeedBonus() += d.CurrantSpeedBonus_Increse_Value();
  // Fill past the maximum is dropped, not carried over: 130 becomes 0, not 30.
  d.CurrantSpeedBonus_sliderValue() = 0;
  if (d.CurrantSpeedBonus_StarSliderValue() == kStarsPerCycle) {
    d.CurrantSpeedBonus_StarSliderValue() = 0;
    d.CurrantSpeedBonus_Increse_Value() += kIncreaseStep;
  } else {
    d.CurrantSpeedBonus_StarSliderValue() += 1;
  }
  if (GameManager::GameTutorial() == 8) ShowHand(false);
}

// The track and the widgets go through the clone map; the two button sprites do not.
void AchivemantBox::OnCloned(const CloneMap& map) {
  map.Remap(mapManagment);
  map.Remap(MapName_txt);
  map.Remap(CurrantBonusSpeed_txt);
  map.Remap(Map_ic);
  map.Remap(CurrantSpeed_txt);
  map.Remap(CurrantSpeed_Slider);
  map.Remap(CurrantSpeed_Star_Slider);
  map.Remap(Get_btn);
}

}  // namespace paddock
