#include "boosts/TimedBoost.h"

#include <cmath>
#include <cstdio>

#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "core/GameManager.h"
#include "core/SceneReferences.h"
#include "platform/Effects.h"
#include "platform/UI.h"
#include "tracks/MapManagment.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
constexpr float kSecondsPerMinute = 60;
// The two temporary horses of the two-horses boost: one at once, one a little later.
constexpr float kFirstTempHorseDelay = 0;
constexpr float kSecondTempHorseDelay = 2;

void Show(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}
}  // namespace

std::string TimedBoost::Format00(double value) {
  double r = std::round(value);
  if (r == 0) r = 0;  // no "-00" for a value that rounds to zero from below
  char buf[32];
  std::snprintf(buf, sizeof buf, r < 0 ? "-%02.0f" : "%02.0f", std::fabs(r));
  return buf;
}

std::string TimedBoost::TimerText(float seconds) {
  const double minutes = std::floor(seconds / kSecondsPerMinute);
  const double rest = std::fmod(static_cast<double>(seconds), static_cast<double>(kSecondsPerMinute));
  return Format00(minutes) + ":" + Format00(rest);
}

void TimedBoost::ShowTimer(float seconds) {
  // The same figures TimerText rounds, so an unchanged pair gives the same text.
  const double minutes = std::round(std::floor(seconds / kSecondsPerMinute));
  const double rest = std::round(std::fmod(static_cast<double>(seconds), static_cast<double>(kSecondsPerMinute)));
  if (!shownText_.empty() && minutes == shownMinutes_ && rest == shownSeconds_ && Timer_txt->text == shownText_) return;
  Timer_txt->text = TimerText(seconds);
  shownMinutes_ = minutes;
  shownSeconds_ = rest;
  shownText_ = Timer_txt->text;
}

void TimedBoost::Awake() {
  RequireSceneReferences(
      *this, "TimedBoost",
      {PADDOCK_REF(Timer), PADDOCK_REF(Timer_txt), PADDOCK_REF(Slider), PADDOCK_REF(particleSystem)});
  button_ = GetComponent<Button>();
}

bool TimedBoost::PanelShown() const {
  const GameObject* panel = ConfirmationPanel();
  return panel && panel->activeInHierarchy();
}

void TimedBoost::OnEnable() {
  Counter() = kOfferSeconds;
  Slider->SetValue(kOfferSeconds);
  Active() = false;
  Show(particleSystem->gameObject(), false);
  // The widgets follow at once, so a button shown again after a boost is not drawn with the
  // old timer for a frame.
  ShowState();
}

void TimedBoost::Update() {
  if (!PanelShown()) {
    const bool wasRunning = Active();
    Counter() -= Time::deltaTime();
    if (wasRunning) {
      Show(particleSystem->gameObject(), false);
      if (Counter() < 0) {
        if (EndClearsFlag()) Active() = false;
        gameObject()->SetActive(false);
      }
      ShowTimer(Counter());
    } else {
      Slider->SetValue(Counter());
      gameObject()->SetActive(Counter() > 0);
      if (Counter() < kAttentionSeconds) Show(particleSystem->gameObject(), true);
    }
  }
  ShowState();
}

void TimedBoost::ShowState() {
  const bool running = Active();
  Show(Timer, running);
  Show(Slider->gameObject(), !running);
  if (button_) button_->interactable = !running;
}

void TimedBoost::Button_press() {
  // A grant that comes after the button hid would leave the boost running with nothing to
  // count it down (all horses fast for good); show the button first, so it runs its minute.
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  Counter() = kBoostSeconds;
  Active() = true;
  Show(ConfirmationPanel(), false);
  OnBoostStarted();
}

GameObject* BootTime_Managment::ConfirmationPanel() const {
  return UiManager::inst ? UiManager::inst->BoostTime_pnl : nullptr;
}

GameObject* TwoX_Experience::ConfirmationPanel() const {
  return UiManager::inst ? UiManager::inst->Twox_Experience_pnl : nullptr;
}

GameObject* Plus_2_Hores_Managment::ConfirmationPanel() const {
  return UiManager::inst ? UiManager::inst->Plus2Hores_pnl : nullptr;
}

void Plus_2_Hores_Managment::OnBoostStarted() {
  if (!GameManager::inst) return;
  for (MapManagment* track : GameManager::inst->AllMapList) {
    if (track->mapData.ThisIslocked()) continue;
    track->GanaretTempHores(kFirstTempHorseDelay);
    track->GanaretTempHores(kSecondTempHorseDelay);
  }
}

}  // namespace paddock
