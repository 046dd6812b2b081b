#include "ui/TutorialHand.h"

#include "core/GameManager.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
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

bool Shown(const GameObject* obj) { return obj && obj->activeInHierarchy(); }
template <class T>
bool Shown(const T* c) {
  return c && c->gameObject()->activeInHierarchy();
}
template <class T>
GameObject* ObjectOf(const T* c) {
  return c ? c->gameObject() : nullptr;
}
template <class T>
T* ComponentOn(const GameObject* obj) {
  return obj ? obj->GetComponent<T>() : nullptr;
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

void TutorialHand::PointAt(const GameObject* target, float turn) {
  if (target) transform().SetPosition(target->transform.position());
  transform().SetEulerAngles({0, 0, turn});
}

void TutorialHand::ShowPointer(bool shown) {
  if (!gameObject()->children().empty()) gameObject()->GetChild(0)->SetActive(shown);
}

void TutorialHand::Update() {
  UiManager* ui = UiManager::inst;
  GameManager* gm = GameManager::inst;
  if (!ui || !gm) return;
  const bool collection = Shown(ui->Collaction_pnl);
  const bool giftBox = Shown(ui->GiftBox_Pnl);
  const bool settings = Shown(ui->Setting_pnl);
  const auto* gift = ComponentOn<GiftBox_pnl>(ui->GiftBox_Pnl);
  const auto* shelf = ComponentOn<Collaction_pnl>(ui->Collaction_pnl);
  // What the collection's two tabs show; the hand follows it only with the gift box closed.
  const bool inCollection = collection && !giftBox;
  const bool achievementsTab = shelf && Shown(shelf->Achivement_pnl);
  const bool megaTab = shelf && Shown(shelf->MegaHores_pnl);

  switch (static_cast<int32_t>(GameManager::GameTutorial())) {
    case 0: {
      if (canvas && !gm->AllMapList.empty()) {
        const auto& waypoints = gm->AllMapList[0]->Targets;
        if (waypoints.size() > kWatchedWaypoint)
          transform().SetPosition(worldToUISpace(*canvas, waypoints[kWatchedWaypoint]->transform.position()));
      }
      ShowPointer(!collection && !settings);
      break;
    }
    case 1:
      PointAt(ObjectOf(ui->UpdateLevel_btn), kLevelUpTurn);
      ShowPointer(!collection && !giftBox && !settings);
      break;
    case 2:
      PointAt(ObjectOf(ui->MainLevelUp_btn), kPlayerLevelTurn);
      ShowPointer(!collection && !giftBox && !settings);
      break;
    case 3:
      PointAt(ObjectOf(ui->GiftBox_Btn), kPlayerLevelTurn);
      ShowPointer(!settings);
      break;
    case 4:
      PointAt(gift ? ObjectOf(gift->Opan_btn) : nullptr, 0);
      ShowPointer(giftBox);
      break;
    case 5:
      // The pointer keeps whatever it showed when the box gave its part.
      PointAt(gift && gift->megaHores_Pnl ? ObjectOf(gift->megaHores_Pnl->Con_btn) : nullptr, 0);
      break;
    case 6:
      PointAt(ObjectOf(ui->GiftBox_Btn), 0);
      ShowPointer(!settings);
      break;
    case 7:
      PointAt(shelf ? ObjectOf(shelf->Achivement_btn) : nullptr, 0);
      ShowPointer(inCollection);
      break;
    case 8: {
      const auto* first = shelf ? OnChild<AchivemantBox>(shelf->AchivementParent, 0) : nullptr;
      PointAt(first ? ObjectOf(first->Get_btn) : nullptr, 0);
      ShowPointer(inCollection && achievementsTab);
      break;
    }
    case 9: {
      const auto* first = shelf ? OnChild<MegaHorseBox>(shelf->MegaHoresParent, 0) : nullptr;
      PointAt(first && !first->Hores.empty() ? ObjectOf(first->Hores[0].Claim_btn) : nullptr, 0);
      ShowPointer(inCollection && megaTab);
      break;
    }
    case 10:
      PointAt(ui->MegaHoresUnlock_pnl ? ObjectOf(ui->MegaHoresUnlock_pnl->Get_btn) : nullptr, 0);
      ShowPointer(inCollection && megaTab);
      break;
    default:
      ShowPointer(false);
      break;
  }
}

}  // namespace paddock
