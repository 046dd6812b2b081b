// What the three boost buttons of the main screen share. A button shown by the game
// manager's offer is a 10-s offer drawn as a draining slider; once its reward is granted
// (Button_press) the boost runs for 60 s with a minutes-and-seconds timer on the button,
// and when that runs out the button hides until the next offer. Nothing counts down while
// the boost's confirmation panel is open.
//
// The members of the family differ only in where their flag and counter live (some are
// class-level, read by the race loop), in whether the end of the boost clears the flag, and
// in what starting the boost does.
#pragma once

#include <string>

#include "core/Engine.h"

namespace paddock {

class TimedBoost : public Component {
 public:
  static constexpr float kOfferSeconds = 10;
  static constexpr float kBoostSeconds = 60;
  static constexpr float kAttentionSeconds = 5;

  GameObject* Timer = nullptr;  // holder of the timer label; shown while the boost runs
  Text* Timer_txt = nullptr;
  ::platform::Slider* Slider = nullptr;      // the offer countdown; its range is the scene's
  ParticleSystem* particleSystem = nullptr;  // attention effect, the last seconds of an offer

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  // Starts the boost; the reward dispatch calls it for the boost's key.
  void Button_press();

  // The panel that the button opens, with the watch-video button.
  virtual GameObject* ConfirmationPanel() const = 0;
  // Whether the boost runs, and the seconds left of the offer or of the boost.
  bool running() { return Active(); }
  float remaining() { return Counter(); }

  // "mm:ss" of the running boost: the floor of the minutes and the remainder of the
  // seconds, each written as the format "00" writes a number.
  static std::string TimerText(float seconds);
  // The format "00": rounded to the nearest whole number (halves away from zero), at
  // least two digits.
  static std::string Format00(double value);

 protected:
  virtual bool& Active() = 0;
  virtual float& Counter() = 0;
  // The two-horses boost leaves its own flag set until the button is next shown.
  virtual bool EndClearsFlag() const { return true; }
  // What the boost does when it starts, after the shared steps.
  virtual void OnBoostStarted() {}

 private:
  bool PanelShown() const;
  void ShowState();
  // Writes the timer's text only when the figures it shows change (or something else rewrote
  // it): the count runs every frame, the text changes once a second.
  void ShowTimer(float seconds);
  ::platform::Button* button_ = nullptr;
  double shownMinutes_ = 0, shownSeconds_ = 0;
  std::string shownText_;
};

}  // namespace paddock
