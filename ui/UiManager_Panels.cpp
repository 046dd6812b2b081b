// The player level-up, track buying and selection, and the outside links of the main screen.
#include <string>

#include "boosts/Coins_Potli_Managment.h"
#include "core/AbbrevationUtility.h"
#include "core/GameManager.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "platform/UIService.h"
#include "tracks/MapManagment.h"
#include "ui/ApiManager.h"
#include "ui/AudioManager.h"
#include "ui/LevelUp_pnl.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
constexpr const char* kNeedCoinsMessage = "TO PURCHASE THE TRACK YOU NEED:";
constexpr const char* kAndroid = "Android";
// A panel is a child of the canvas that holds its box under this name; its close control is
// a button of this name in the box.
constexpr const char* kPanelBody = "Body";
constexpr const char* kCloseControl = "Close";
// The settings button of the main screen's top bar.
constexpr const char* kTopBar = "TopBar";
constexpr const char* kSettingsButton = "Settings";

GameObject* ChildNamed(GameObject* obj, const std::string& name) {
  for (GameObject* c : obj->children())
    if (c->name == name) return c;
  return nullptr;
}

bool ValidTrack(const GameManager& gm, int32_t no) { return no >= 0 && static_cast<size_t>(no) < gm.AllMapList.size(); }
}  // namespace

void UiManager::MainLevelUp_btn_press() {
  GameManager& gm = *GameManager::inst;
  if (GameManager::GameTutorial() == 2) Hand->SetActive(false);
  GameManager::LevelNo() += 1;
  // Progress past 100 is dropped, not carried into the next level.
  GameManager::LevelPrograss() = 0.0f;
  gm.MainLevelPrograssUp(0);
  MainLevel_txt->text = "Level " + std::to_string(GameManager::LevelNo());
  OpanLevelUp_Pnl();
  UpdateValue_Map_btn();
  AudioManager::Effect(AudioManager::kChime);
}

void UiManager::OpanLevelUp_Pnl() {
  GameManager& gm = *GameManager::inst;
  LevelUp_pnl* panel = levelUp_Pnl;
  const int32_t n = static_cast<int32_t>(gm.AllMapList.size());
  auto target = [] { return static_cast<int32_t>(GameManager::TargetLevelNo()); };
  auto unlockOf = [&gm](int32_t t) { return gm.AllMapList[static_cast<size_t>(t)]->mapData.UnlockAfterLevel; };
  // A stored target below 1 cannot come from play; treat it like "every track targeted"
  // rather than read before the first track.
  auto inRange = [&](int32_t t) { return t >= 1 && t < n; };

  const int32_t bonus = gm.Bonus();
  const int32_t level = GameManager::LevelNo();
  if (inRange(target())) {
    if (unlockOf(target()) < level) GameManager::TargetLevelNo() += 1;
    if (inRange(target())) {
      const bool opensNow = level == unlockOf(target());
      panel->Lock_ic->gameObject()->SetActive(!opensNow);
      panel->NewTrack_txt->text = opensNow ? "NEW TRACK UNLOCK" : "NEW TRACK";
      panel->NewTrack_txt->color = opensNow ? LevelUp_pnl::kUnlockedColor : LevelUp_pnl::kNewTrackColor;
    }
  }
  if (inRange(target()))
    panel->LevelUpPnl_Level_txt->text =
        "LVL " + std::to_string(GameManager::LevelNo()) + "/" + std::to_string(unlockOf(target()));
  panel->Bonus = bonus;
  panel->Bonus_txt->text = "$" + AbbrevationUtility::AbbreviateNumber(static_cast<float>(bonus));
  Slider* slider = panel->LevelUpPnl_LevelUp_slider;
  slider->SetMinValue(0);
  if (inRange(target())) {
    const int32_t t = target();
    slider->SetMinValue(static_cast<float>(unlockOf(t - 1)));
    slider->SetMaxValue(static_cast<float>(unlockOf(t)));
    if (static_cast<size_t>(t) < AllLevel_btn_List.size())
      if (Image* icon = AllLevel_btn_List[static_cast<size_t>(t)]->image()) {
        panel->Map_ic->sprite = icon->sprite;
        // In its own colour: a white picture would vanish into the panel's light burst.
        panel->Map_ic->color = icon->color;
      }
  }
  slider->SetValue(static_cast<float>(GameManager::LevelNo()));
  panel->gameObject()->SetActive(true);
}

void UiManager::MapUnlock_btn_press(int32_t no) {
  GameManager& gm = *GameManager::inst;
  if (!ValidTrack(gm, no)) return;
  const MapData& d = gm.AllMapList[static_cast<size_t>(no)]->mapData;
  // Owned is final: a press that reaches an owned track (a stale binding, a second press
  // in one frame) only selects it, and never charges for it again.
  if (!d.ThisIslocked()) {
    SelectedMap(no);
    return;
  }
  const int64_t price = d.UnlockPrice_;
  if (GameManager::TotalCoins() < price) {
    NotEnufeCoinsActive(d.MapName, price, kNeedCoinsMessage);
    return;
  }
  GameManager::TotalCoins() -= price;
  d.ThisIslocked() = false;
  if (ApiManager::inst) ApiManager::inst->UnlockMap(no + 1);
  UpdateValue_Map_btn();
  SelectedMap(no);
  AudioManager::Effect(AudioManager::kChime);
  // A new track comes with the coin bag waiting on it.
  Coins_Potli_Managment::DropWaitingBag(*gm.AllMapList[static_cast<size_t>(no)]);
}

void UiManager::SelectedMap(int32_t no) {
  GameManager& gm = *GameManager::inst;
  if (!ValidTrack(gm, no)) return;
  const MapData& chosen = gm.AllMapList[static_cast<size_t>(no)]->mapData;
  if (chosen.ThisIslocked()) return;
  const bool reachable = GameManager::LevelNo() >= chosen.UnlockAfterLevel;
  for (size_t i = 0; i < gm.AllMapList.size(); ++i) {
    MapManagment* track = gm.AllMapList[i];
    const bool selected = reachable && i == static_cast<size_t>(no);
    if (selected) {
      gm.CurrantMap = track;
      track->gameObject()->SetActive(true);
    }
    if (i < AllLevel_btn_List.size() && !AllLevel_btn_List[i]->gameObject()->children().empty())
      AllLevel_btn_List[i]->gameObject()->GetChild(0)->SetActive(selected);
    if (track->Camera) track->Camera->SetActive(selected);
  }
}

void UiManager::NotEnufeCoinsActive(const std::string& title, int64_t Coins, const std::string& msg) {
  NotEnufeCoins_pnl->SetActive(true);
  NotEnufeCoins_Title_txt->text = title;
  NotEnufeCoins_Msg_txt->text = msg;
  NotEnufeCoins_Coins_txt->text = "$" + AbbrevationUtility::AbbreviateNumber(static_cast<float>(Coins));
}

void UiManager::Escape_press() {
  if (!Setting_pnl->parent()) return;
  GameObject* canvas = Setting_pnl->parent();
  UIService& service = gameObject()->world().Service<UIService>();
  // The player's own key: the settings it opens are theirs, and a panel that just popped up
  // closes to it all the same.
  service.ByKey([&] {
    bool anyOpen = false;
    // Later children of the canvas lie on top.
    const auto& panels = canvas->children();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
      GameObject* panel = *it;
      if (!panel->activeSelf()) continue;
      GameObject* body = ChildNamed(panel, kPanelBody);
      if (!body) continue;
      anyOpen = true;
      GameObject* close = ChildNamed(body, kCloseControl);
      Button* b = close ? close->GetComponent<Button>() : nullptr;
      if (!b || !b->IsInteractable()) continue;
      // Through the interface, so that whatever covers the panel (a video playing) keeps it.
      service.Click(*b);
      return;
    }
    if (anyOpen) return;
    // The gear, pressed as a tap would, so that nothing opens under a video playing.
    Transform* gear = canvas->transform.Find(kTopBar);
    gear = gear ? gear->Find(kSettingsButton) : nullptr;
    Button* g = gear ? gear->gameObject->GetComponent<Button>() : nullptr;
    if (g)
      service.Click(*g);
    else
      Setting_pnl->SetActive(true);
  });
}

void UiManager::RateUS_btn_press() {
  bool opened = false;
  if (world().application().platform == kAndroid)
    opened = Application::OpenURL(StoreHost + "/store/apps/details?id=" + world().application().identifier);
  else
    opened = Application::OpenURL(AppStoreHost + "/app/id" + AppStoreNumber);
  if (!opened) LinkFailed();
}

void UiManager::Privacy_btn_press() {
  if (!Application::OpenURL(PrivacyLink)) LinkFailed();
}

void UiManager::TOs_btn_press() {
  if (!Application::OpenURL(TermsLink)) LinkFailed();
}

void UiManager::UpdateGame() {
  const std::string link =
      world().application().platform == kAndroid ? keys::Android_UpdateLink().get() : keys::Ios_UpdateLink().get();
  if (!Application::OpenURL(link)) LinkFailed();
}

void UiManager::LinkFailed() {
  LinkMessage->SetActive(true);
  CancelInvoke("Hide_LinkMessage");
  Invoke("Hide_LinkMessage", kLinkMessageSeconds);
}

void UiManager::Hide_LinkMessage() { LinkMessage->SetActive(false); }

}  // namespace paddock
