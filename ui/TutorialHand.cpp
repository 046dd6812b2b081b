#include "ui/TutorialHand.h"

#include <cstring>

#include "core/GameManager.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MagaHores.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/Camera.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
constexpr const char* kCanvas = "Canvas";
// The waypoint of the first track the hand hovers over before the first finish.
constexpr size_t kWatchedWaypoint = 3;
// What a track's speed bonus stands at until its first bonus is banked.
constexpr int32_t kUnbankedSpeedBonus = 5;
// A full speed-bonus fill, and the level progress that makes the player level-up due.
constexpr int32_t kFullFill = 100;
constexpr float kFullProgress = 100;

bool Shown(const GameObject* obj) { return obj && obj->activeInHierarchy(); }
template <class T>
bool Shown(const T* c) {
  return c && c->gameObject()->activeInHierarchy();
}
template <class T>
GameObject* ObjectOf(const T* c) {
  return c ? c->gameObject() : nullptr;
}
// The component on child `i` of `parent`, or null.
template <class T>
T* OnChild(const GameObject* parent, int i) {
  if (!parent || static_cast<int>(parent->children().size()) <= i) return nullptr;
  return parent->GetChild(i)->GetComponent<T>();
}
}  // namespace

void TutorialHand::Start() {
  if (GameObject* root = world().Find(kCanvas)) {
    canvasRectT = root->GetComponent<RectTransform>();
    canvas = root->GetComponent<Canvas>();
  }
}

Vector3 TutorialHand::worldToUISpace(const Canvas& parentCanvas, Vector3 worldPos) const {
  Camera* cam = Camera::MainOf(world());
  if (!cam) return worldPos;
  const Vector3 screen = cam->WorldToScreenPoint(worldPos);
  const auto* rect = parentCanvas.gameObject()->GetComponent<RectTransform>();
  Vector2 local;
  if (rect)
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {screen.x, screen.y}, parentCanvas.worldCamera,
                                                             local);
  return parentCanvas.transform().TransformPoint({local.x, local.y, 0});
}

void TutorialHand::Place(const Vector3* position, const float* turn) {
  // The same writes on an unmoved hand under unmoved parents would give the same placement
  // again: they are left out, so that a still hand leaves the interface settled.
  Placed now;
  if (position) now.position = *position;
  if (turn) now.turn = *turn;
  now.moves = position != nullptr;
  now.turns = turn != nullptr;
  Transform& t = transform();
  const bool same = now.moves == last_.moves && now.turns == last_.turns &&
                    std::memcmp(&now.position, &last_.position, sizeof(Vector3)) == 0 &&
                    std::memcmp(&now.turn, &last_.turn, sizeof(float)) == 0;
  if (placed_ && same && t.WorldVersion() == placedVersion_) return;
  if (position) t.SetPosition(*position);
  if (turn) t.SetEulerAngles({0, 0, *turn});
  last_ = now;
  placed_ = true;
  placedVersion_ = t.WorldVersion();
}

void TutorialHand::PointAt(const GameObject* target, float turn) {
  target_ = target;
  if (target) {
    const Vector3 at = target->transform.position();
    Place(&at, &turn);
  } else {
    Place(nullptr, &turn);
  }
}

bool TutorialHand::Covered(const GameObject* target) {
  UiManager* ui = UiManager::inst;
  const GameObject* canvas = ui ? ui->Hand->parent() : nullptr;
  return canvas && ui->PanelOver(*canvas, target);
}

void TutorialHand::CatchUp() {
  GameManager* gm = GameManager::inst;
  UiManager* ui = UiManager::inst;
  if (!gm || !ui || gm->AllMapList.empty()) return;
  // Run every frame, and most stages have no step that can be done early: each stage reads
  // only what its own step needs.
  const int32_t stage = GameManager::GameTutorial();
  const MapData& first = gm->AllMapList[0]->mapData;
  auto advance = [ui](int32_t from) {
    GameManager::GameTutorial() = from + 1;
    ui->Hand->SetActive(true);
  };
  auto hide = [ui] { ui->Hand->SetActive(false); };
  // The first track's speed bonus was banked once, the lesson of stage 8 done early: its
  // fill started again from 0, and stages 6 and 7 need not wait for it to refill.
  auto bankedNotFull = [&first] {
    return first.CurrantSpeedBonus() > kUnbankedSpeedBonus && first.CurrantSpeedBonus_sliderValue() < kFullFill;
  };
  auto firstMegaClaimed = [&first] { return !first.MagaHoresList.empty() && first.MagaHoresList[0].IsClailed(); };

  switch (stage) {
    case 1:
      // The player level-up is already due.
      if (GameManager::LevelPrograss() >= kFullProgress) advance(1);
      break;
    case 3:
      if (Shown(ui->GiftBox_Pnl)) advance(3);
      break;
    case 4:
      // No box can give a part any more: the mega-horse panel this stage waits for never
      // comes, and the next stage moves on by itself.
      if (!GiftBox_pnl::NextPartReceiver()) {
        GameManager::GameTutorial() = 5;
        hide();
      }
      break;
    case 6:
      if (bankedNotFull() && Shown(ui->Collaction_pnl) && !Shown(ui->GiftBox_Pnl) && !Shown(ui->MegaHores_Pnl))
        advance(6);
      break;
    case 7: {
      const auto* shelf = ui->CollectionPanel();
      if (bankedNotFull() && Shown(ui->Collaction_pnl) && !Shown(ui->GiftBox_Pnl) && shelf &&
          Shown(shelf->Achivement_pnl))
        advance(7);
      break;
    }
    case 8:
      // The achievement's button is grey: banking now is done already.
      if (ui->Hand->activeSelf() && bankedNotFull()) hide();
      break;
    case 9:
      // The first mega horse was claimed before the hand asked: its claim button is grey, and
      // the claim panel's confirmation is done as well.
      if (firstMegaClaimed()) {
        GameManager::GameTutorial() = 10;
        hide();
      }
      break;
    case 10:
      if (ui->Hand->activeSelf() && firstMegaClaimed()) hide();
      break;
    default:
      break;
  }
}

void TutorialHand::ShowPointer(bool shown) {
  // Twice a frame, nearly always as it is (SetActive does nothing then either).
  const std::vector<GameObject*>& children = gameObject()->children();
  if (!children.empty() && children[0]->activeSelf() != shown) children[0]->SetActive(shown);
}

void TutorialHand::Update() {
  UiManager* ui = UiManager::inst;
  GameManager* gm = GameManager::inst;
  if (!ui || !gm) return;
  // Each stage looks only at the panels its own rule names.
  auto collection = [ui] { return Shown(ui->Collaction_pnl); };
  auto giftBox = [ui] { return Shown(ui->GiftBox_Pnl); };
  auto settings = [ui] { return Shown(ui->Setting_pnl); };
  // What the collection's two tabs show; the hand follows it only with the gift box closed.
  auto inCollection = [&] { return collection() && !giftBox(); };
  auto achievementsTab = [ui] {
    const auto* shelf = ui->CollectionPanel();
    return shelf && Shown(shelf->Achivement_pnl);
  };
  auto megaTab = [ui] {
    const auto* shelf = ui->CollectionPanel();
    return shelf && Shown(shelf->MegaHores_pnl);
  };

  const int32_t stage = GameManager::GameTutorial();
  target_ = nullptr;
  switch (stage) {
    case 0: {
      if (canvas && !gm->AllMapList.empty()) {
        const auto& waypoints = gm->AllMapList[0]->Targets;
        if (waypoints.size() > kWatchedWaypoint) {
          const Vector3 at = worldToUISpace(*canvas, waypoints[kWatchedWaypoint]->transform.position());
          Place(&at, nullptr);
        }
      }
      ShowPointer(!collection() && !settings());
      break;
    }
    case 1:
      PointAt(ObjectOf(ui->UpdateLevel_btn), kLevelUpTurn);
      ShowPointer(!collection() && !giftBox() && !settings());
      break;
    case 2:
      PointAt(ObjectOf(ui->MainLevelUp_btn), kPlayerLevelTurn);
      ShowPointer(!collection() && !giftBox() && !settings());
      break;
    case 3:
      PointAt(ObjectOf(ui->GiftBox_Btn), kPlayerLevelTurn);
      ShowPointer(!settings());
      break;
    case 4: {
      const auto* gift = ui->GiftBoxPanel();
      PointAt(gift ? ObjectOf(gift->Opan_btn) : nullptr, 0);
      ShowPointer(giftBox());
      break;
    }
    case 5: {
      // The pointer keeps whatever it showed when the box gave its part.
      const auto* gift = ui->GiftBoxPanel();
      PointAt(gift && gift->megaHores_Pnl ? ObjectOf(gift->megaHores_Pnl->Con_btn) : nullptr, 0);
      break;
    }
    case 6:
      PointAt(ObjectOf(ui->GiftBox_Btn), 0);
      ShowPointer(!settings());
      break;
    case 7: {
      const auto* shelf = ui->CollectionPanel();
      PointAt(shelf ? ObjectOf(shelf->Achivement_btn) : nullptr, 0);
      ShowPointer(inCollection());
      break;
    }
    case 8: {
      const auto* shelf = ui->CollectionPanel();
      const auto* first = shelf ? OnChild<AchivemantBox>(shelf->AchivementParent, 0) : nullptr;
      PointAt(first ? ObjectOf(first->Get_btn) : nullptr, 0);
      ShowPointer(inCollection() && achievementsTab());
      break;
    }
    case 9: {
      const auto* shelf = ui->CollectionPanel();
      const auto* first = shelf ? OnChild<MegaHorseBox>(shelf->MegaHoresParent, 0) : nullptr;
      PointAt(first && !first->Hores.empty() ? ObjectOf(first->Hores[0].Claim_btn) : nullptr, 0);
      ShowPointer(inCollection() && megaTab());
      break;
    }
    case 10:
      PointAt(ui->MegaHoresUnlock_pnl ? ObjectOf(ui->MegaHoresUnlock_pnl->Get_btn) : nullptr, 0);
      ShowPointer(inCollection() && megaTab());
      break;
    default:
      ShowPointer(false);
      return;
  }
  // Never over a panel, never at something not on the screen: the pointer waits hidden.
  const bool sceneTarget = stage == 0;
  if (Covered(sceneTarget ? nullptr : target_) || (!sceneTarget && !Shown(target_))) ShowPointer(false);
}

}  // namespace paddock
