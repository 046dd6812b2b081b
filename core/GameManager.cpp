/*
 * Sets up the game scene and keeps its timed parts going: double earnings, boost offers, level
 * progress and coin labels. Awake publishes the instance and clears the boosts' shared state.
 * Start needs a non-empty track list, checks the save before it unlocks the first track, and
 * schedules ActiveOffer and GanaretBonusCoin by the names the constructor bound. Work on the
 * panels goes through UiManager::inst and is skipped while that is null.
 */
#include "core/GameManager.h"

#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "core/AbbrevationUtility.h"
#include "core/SaveCheck.h"
#include "core/SceneReferences.h"
#include "core/TargetTime.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
constexpr const char* kCanvas = "Canvas";
constexpr float kOfferPeriod = 20;
constexpr float kBonusCoinDelay = 50;
}  // namespace

GameManager::GameManager() {
  BindCall(kActiveOffer, &GameManager::ActiveOffer);
  BindCall(kGanaretBonusCoin, &GameManager::GanaretBonusCoin);
}

void GameManager::Awake() {
  inst = this;
  world().application().targetFrameRate = 60;
  // A boost never outlives its run.
  BootTime_Managment::IsActive = false;
  Plus_2_Hores_Managment::TimerCounter = 0;
  TwoX_Experience::IsActive = false;
}

void GameManager::OnDestroy() {
  // Cleared only while it still points here, so a manager that has since taken over in its own
  // Awake stays reachable.
  if (inst == this) inst = nullptr;
}

void GameManager::Start() {
  // At start, not at wake-up: the scene builder adds this component to a live object and sets
  // its references after.
  RequireSceneReferences(*this, "GameManager",
                         {PADDOCK_REF(Coins_PS), PADDOCK_REF(DoubleCoinsEarning_PS), PADDOCK_REF(EarningCoins_prefab)});
  assert(!AllMapList.empty() && "GameManager: the scene needs at least one track in AllMapList");
  CheckSave(*this);
  CurrantMap = AllMapList[0];
  CurrantMap->gameObject()->SetActive(true);
  // Unlocked on every start, before the loop below reads the locks, so one track is open whatever
  // the save says.
  CurrantMap->mapData.ThisIslocked() = false;

  if (Camera* cam = Camera::MainOf(world()))
    if (Transform* rig = cam->transform().parent()) {
      Vector3 p = rig->position();
      p.x = CurrantMap->transform().position().x;
      rig->SetPosition(p);
    }

  for (MapManagment* track : AllMapList)
    if (!track->mapData.ThisIslocked()) track->gameObject()->SetActive(true);

  if (UiManager* ui = UiManager::inst)
    ui->WelComeBack_pnl->SetActive(TargetTime::GetDifferenceHours(keys::kOffLineGameEarnig) > 0);

  // Offers need the repeating call; the coin does not, since GanaretBonusCoin schedules its own
  // next run.
  InvokeRepeating(kActiveOffer, kOfferPeriod, kOfferPeriod);
  Invoke(kGanaretBonusCoin, kBonusCoinDelay);
}

void GameManager::Update() {
  if (DoubleEarningTime > 0) {
    DoubleCoinsEarning_PS->gameObject()->SetActive(true);
    // The last step can take the time just below 0; the test on the next frame then hides the
    // effect.
    DoubleEarningTime -= Time::deltaTime();
    if (UiManager::inst) UiManager::inst->Two_x_Earning_slider->SetValue(DoubleEarningTime);
  } else {
    DoubleCoinsEarning_PS->gameObject()->SetActive(false);
  }
}

// Start reads this same key on the next run, and the welcome-back panel takes its hours from it.
void GameManager::OnApplicationQuit() { TargetTime::SetTime(keys::kOffLineGameEarnig); }

void GameManager::DoubleEarning_1Min() {
  if (UiManager::inst) UiManager::inst->Reward_pnl->SetActive(false);
  // Added rather than set, so grants stack: with 20 s left, another one gives 80 s.
  DoubleEarningTime += 60;
}

void GameManager::ActiveOffer() {
  UiManager* ui = UiManager::inst;
  if (!ui) return;
  // The upper bound is excluded, so the draw is 0 to 3, and 0 makes no offer this time.
  switch (world().random().Range(0, 4)) {
    case 1:
      ui->BootTime->SetActive(true);
      break;
    case 2:
      ui->Plus2Hores->SetActive(true);
      break;
    case 3:
      ui->TwoXExperience->SetActive(true);
      break;
    default:
      break;
  }
}

void GameManager::MainLevelPrograssUp(float prograss) {
  LevelPrograss() = LevelPrograss() + prograss;
  const float p = LevelPrograss();
  UiManager* ui = UiManager::inst;
  if (!ui) return;
  // Progress is neither capped nor reset here: at 95, a gain of 10 stores 105 and swaps the slider
  // for the level-up button. The tutorial moves on only from step 1, so later calls leave the hand
  // alone.
  if (p >= 100) {
    ui->MainLevelUp_btn->gameObject()->SetActive(true);
    ui->MainLevelUp_Slider->gameObject()->SetActive(false);
    if (GameTutorial() == 1) {
      GameTutorial() = 2;
      ui->Hand->SetActive(true);
    }
  } else {
    ui->MainLevelUp_btn->gameObject()->SetActive(false);
    ui->MainLevelUp_Slider->gameObject()->SetActive(true);
    ui->MainLevelUp_Slider->SetValue(p);
  }
}

void GameManager::EarningCoinsShow(Vector3 pos, int32_t Coins) {
  const int32_t view = keys::CameraView();
  // Other views lose only the label; an opened bag has already added its coins by now.
  if (view != 0 && view != 1) return;
  GameObject* canvasObj = world().Find(kCanvas);
  assert(canvasObj && "EarningCoinsShow: the scene needs an active object named \"Canvas\"");
  if (!canvasObj) return;
  const Canvas* canvas = canvasObj->GetComponent<Canvas>();
  GameObject* label = world().Instantiate(*EarningCoins_prefab, canvasObj);
  // Labels belong to the scene under the main screen, not over the panels.
  if (EarningCoins_prefab->parent() == canvasObj) label->SetSiblingIndex(EarningCoins_prefab->GetSiblingIndex() + 1);
  if (canvas) label->transform.SetPosition(worldToUISpace(*canvas, pos));
  if (!label->children().empty())
    if (Text* text = label->GetChild(0)->GetComponent<Text>())
      text->text = AbbrevationUtility::AbbreviateNumber(static_cast<float>(Coins));
  // Templates wait hidden in the scene; the label starts its rise when shown.
  label->SetActive(true);
}

Vector3 GameManager::worldToUISpace(const Canvas& parentCanvas, Vector3 worldPos) const {
  Camera* cam = Camera::MainOf(world());
  if (!cam) return worldPos;
  // The screen point becomes a point local to the canvas, then a world position again, which is
  // what the label's SetPosition takes.
  Vector3 s = cam->WorldToScreenPoint(worldPos);
  const auto* rect = parentCanvas.gameObject()->GetComponent<RectTransform>();
  Vector2 local;
  if (rect)
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {s.x, s.y}, parentCanvas.worldCamera, local);
  return parentCanvas.transform().TransformPoint({local.x, local.y, 0});
}

}  // namespace paddock
