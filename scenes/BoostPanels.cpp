// Builds the boost offers and their confirmation panels, the double-earning offer, welcome
// back, the investment and reward panels, the bonus-coin template and the coin bags.
#include "boosts/Bonus_Coin.h"
#include "boosts/BootTime_Managment.h"
#include "boosts/Coins_Potli_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "boosts/Wecomeback_pnl.h"
#include "platform/Animator.h"
#include "platform/Effects.h"
#include "platform/Physics.h"
#include "scenes/SceneBuilder.h"
#include "ui/PanelMarks.h"

namespace paddock::scenes {

namespace {

// Reward keys of the watch-video buttons.
constexpr const char* kBoostTimeKey = "BoostTime";
constexpr const char* kPlus2HoresKey = "+2Hores";
constexpr const char* kTwoXExperienceKey = "2xExperiene";
constexpr const char* kDoubleEarningKey = "DoubleEarning_1Min";
constexpr const char* kWelcomeBackKey = "2xWelcomeBack";
constexpr const char* kInvestmentKey = "Investment";

// Every watch-video button carries this name, so a player (or the automatic one) finds it.
constexpr const char* kWatchVideo = "WatchVideo";

constexpr Vector2 kOfferPanelSize{900, 820};
constexpr float kCoinBagSize = 0.8f;

// The click handler owns a copy of the key, but it holds ui as a plain pointer, so the UiManager
// must outlive the button. A caller that wants to change the caption later passes label to receive
// its text object.
Button* MakeWatchVideoButton(GameObject* body, UiManager* ui, const char* key, Vector2 anchor, const char* caption,
                             Text** label = nullptr) {
  return MakeButton(
      body, kWatchVideo, Place::At(anchor, {}, {460, 140}), caption,
      [ui, key = std::string(key)] { ui->ShowRewardedVideo(key); }, palette::kButtonGreen, label, 46);
}

// A panel that offers one thing for a video: a message, the video button, a close button.
GameObject* MakeOfferPanel(BuildContext& ctx, const char* name, const char* title, const char* message,
                           const char* key) {
  // MakePanel returns the panel through its result and the content area through body; the widgets
  // go into the body, while the close button is also given the whole panel.
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(ctx.canvas, name, kOfferPanelSize, title, &body);
  MakeImage(body, "Icon", Place::At({0.5f, 0.66f}, {}, {200, 200}), palette::kGold, "boost");
  MakeText(body, "Message", Place::At({0.5f, 0.43f}, {}, {780, 160}), message, 44);
  MakeWatchVideoButton(body, ctx.ui, key, {0.5f, 0.17f}, "WATCH VIDEO");
  MakeCloseButton(body, panel);
  return panel;
}

// The offer widgets on a boost button: the draining slider, the timer of the running
// boost and the attention effect, then the boost component that drives them.
template <class Boost>
void FitBoost(GameObject* buttonObj, GameObject* panel) {
  // Works for a boost type that has the Slider, Timer, Timer_txt and particleSystem fields set
  // below. A missing button means that boost gets no widgets and no component.
  if (!buttonObj) return;
  ParticleSystem* attention = MakeEffect(buttonObj, "Attention_PS", palette::kGold);
  attention->loop = true;
  attention->gameObject()->SetActive(false);
  Slider* slider = MakeSlider(buttonObj, "Offer_slider", Place::Bottom(22, -30), 0, TimedBoost::kOfferSeconds);
  // The slider starts full: its range runs from 0 to the offer's length in seconds, so its value
  // can be read as seconds left.
  slider->SetValue(TimedBoost::kOfferSeconds);
  GameObject* timer = MakeImage(buttonObj, "Timer", Place::Bottom(56, -62), palette::kBar)->gameObject();
  Text* timerText = MakeText(timer, "Timer_txt", Place::Fill(), "01:00", 40, palette::kGold);
  // The timer and the attention effect both start hidden, leaving only the slider showing on the
  // button.
  timer->SetActive(false);

  auto* boost = buttonObj->AddComponent<Boost>();
  boost->Slider = slider;
  boost->Timer = timer;
  boost->Timer_txt = timerText;
  boost->particleSystem = attention;
  // Tapping the boost button only opens the offer panel; the video is requested by the button
  // inside that panel.
  if (auto* b = buttonObj->GetComponent<Button>())
    b->onClick.AddListener([panel] {
      if (panel) panel->SetActive(true);
    });
}

void BuildWelcomeBack(BuildContext& ctx) {
  UiManager* ui = ctx.ui;
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(ctx.canvas, "WelComeBack_pnl", {920, 1000}, "WELCOME BACK!", &body);
  ui->WelComeBack_pnl = panel;
  MakeText(body, "Message", Place::At({0.5f, 0.78f}, {}, {800, 90}), "While you were away your horses earned", 40);
  MakeImage(body, "CoinIcon", Place::At({0.5f, 0.63f}, {-200, 0}, {110, 110}), palette::kGold, "coin");
  Text* coins = MakeText(body, "Coins_txt", Place::At({0.5f, 0.63f}, {60, 0}, {420, 120}), "0", 90, palette::kGold);
  MakeText(body, "HoursCaption", Place::At({0.5f, 0.5f}, {}, {700, 50}), "HOURS AWAY (UP TO 8)", 34);
  Slider* hours = MakeSlider(body, "Hours_slider", Place::At({0.5f, 0.44f}, {-70, 0}, {560, 40}), 0,
                             static_cast<float>(Wecomeback_pnl::kMaxHours));
  // Hours move in whole steps from 0 to kMaxHours. The caption above spells its limit out as text,
  // so a change to that constant needs a change there too.
  hours->wholeNumbers = true;
  auto* hoursLabel = body->AddComponent<LiveLabel>();
  hoursLabel->label = MakeText(body, "Hours_txt", Place::At({0.5f, 0.44f}, {320, 0}, {160, 50}), "0 h", 40);
  // The label takes its text from the slider, so whatever sets the slider need not touch the
  // label: a value of 3 reads "3 h".
  hoursLabel->source = [hours] { return std::to_string(static_cast<int>(hours->value())) + " h"; };
  Text* doubleLabel = nullptr;
  MakeWatchVideoButton(body, ui, kWelcomeBackKey, {0.5f, 0.27f}, "2X COINS", &doubleLabel);
  MakeButton(
      body, "Collect", Place::At({0.5f, 0.1f}, {}, {360, 120}), "COLLECT", [panel] { panel->SetActive(false); },
      palette::kButton);

  // The component goes on the panel itself, not the body, and is added last because it needs the
  // coin text, the slider and the double button's label made above.
  auto* wb = panel->AddComponent<Wecomeback_pnl>();
  wb->Coins_txt = coins;
  wb->slider = hours;
  wb->Double_Coins_txt = doubleLabel;
}

// One body variable serves both panels: each MakePanel call points it at the new panel's content,
// so widgets must be made before the next call.
void BuildRewardPanels(BuildContext& ctx) {
  UiManager* ui = ctx.ui;
  GameObject* body = nullptr;

  ui->Investment_pnl = MakePanel(ctx.canvas, "Investment_pnl", kOfferPanelSize, "INVESTMENT", &body);
  MakeText(body, "Message", Place::At({0.5f, 0.62f}, {}, {780, 100}), "Watch a video to collect", 44);
  ui->Investment_txt =
      MakeText(body, "Investment_txt", Place::At({0.5f, 0.45f}, {}, {700, 120}), "$ 0", 90, palette::kGold);
  MakeWatchVideoButton(body, ui, kInvestmentKey, {0.5f, 0.17f}, "WATCH VIDEO");
  MakeCloseButton(body, ui->Investment_pnl);

  ui->GetReward_pnl = MakePanel(ctx.canvas, "GetReward_pnl", {860, 700}, "BONUS!", &body);
  MakeImage(body, "CoinIcon", Place::At({0.5f, 0.64f}, {}, {140, 140}), palette::kGold, "coin");
  ui->RewardValue_txt =
      MakeText(body, "RewardValue_txt", Place::At({0.5f, 0.44f}, {}, {760, 100}), "0 Coins", 70, palette::kGold);
  ui->RewardMsg_txt = MakeText(body, "RewardMsg_txt", Place::At({0.5f, 0.32f}, {}, {760, 60}), "", 40);
  MakeButton(
      body, "Collect", Place::At({0.5f, 0.13f}, {}, {360, 120}), "COLLECT",
      [panel = ui->GetReward_pnl] { panel->SetActive(false); }, palette::kButton);
}

// Five flights across the middle of the screen, each ending in the coin's own removal.
void AddFlights(Animator& anim, float seconds) {
  // One row per flight, holding the height at the start, the middle and the end. The array is
  // sized by kFlightCount: a smaller count would not compile with five rows, and a larger one
  // would add flat flights at height 0.
  constexpr float kHeights[Bonus_Coin::kFlightCount][3] = {
      {0, 180, 0}, {300, 0, 300}, {-200, 150, 400}, {400, 100, -150}, {-250, -50, 150}};
  constexpr float kAcross = 1000;
  for (int i = 0; i < Bonus_Coin::kFlightCount; ++i) {
    // For the second row and a flight of 4 seconds, the keys are (0, 300) at 0 s, (500, 0) at 2 s
    // and (1000, 300) at 4 s: a dip in the middle.
    const float* y = kHeights[i];
    AnimationClip clip;
    clip.keys = {{.time = 0, .offset = {0, y[0]}},
                 {.time = seconds * 0.5f, .offset = {kAcross * 0.5f, y[1]}},
                 {.time = seconds, .offset = {kAcross, y[2]}}};
    // The event sits at the time of the last key, so the coin is removed only when its path is
    // complete.
    clip.events = {{.time = seconds, .method = Bonus_Coin::kDestroy}};
    const std::string state = "Flight" + std::to_string(i + 1);
    anim.AddState(state, clip);
    // Flights are numbered from 1: index 0 becomes "Flight1", chosen when the parameter is 1. No
    // transition here answers to 0.
    anim.AddTransition(Bonus_Coin::kNoOfAnim, i + 1, state);
  }
}

void BuildBonusCoinTemplate(BuildContext& ctx) {
  const BonusCoinDef& def = ctx.content.bonusCoin;
  // The coin hangs on the middle of the left edge, shifted inward by half its size; a size of 200
  // gives a shift of 100 and a text size of 100. No click handler is passed, since the coin
  // component hooks its own tap.
  Button* coin = MakeButton(ctx.canvas, "Bonus_Coin", Place::At({0, 0.5f}, {def.size * 0.5f, 0}, {def.size, def.size}),
                            "$", nullptr, def.color, nullptr, static_cast<int>(def.size * 0.5f));
  if (auto* img = coin->gameObject()->GetComponent<Image>()) img->sprite = Sprite::Named("coin");
  GameObject* obj = coin->gameObject();
  // Hidden before the coin component is added: a template that woke would hook its own tap,
  // and every clone would carry that hook along.
  obj->SetActive(false);
  AddFlights(*obj->AddComponent<Animator>(), def.flightSeconds);
  obj->AddComponent<Bonus_Coin>();
  if (ctx.prefabs) ctx.prefabs->Bonus_Coin = obj;
  // Its clones take the place above it: over the main screen, under the first panel.
  if (ctx.ui->MapRatingIncreseEffact_pnl) obj->SetSiblingIndex(ctx.ui->MapRatingIncreseEffact_pnl->GetSiblingIndex());
}

void BuildCoinBags(BuildContext& ctx) {
  // Tracks and their content are paired by index, so the track objects must already stand in
  // ctx.tracks in the content's order; an extra entry on either side is skipped.
  for (size_t ti = 0; ti < ctx.tracks.size() && ti < ctx.content.tracks.size(); ++ti) {
    GameObject* track = ctx.tracks[ti]->gameObject();
    const std::vector<CoinBagDef>& bags = ctx.content.tracks[ti].coinBags;
    for (size_t i = 0; i < bags.size(); ++i) {
      // The bag is a child of its track and its position is local to it, so it follows the track's
      // origin. Numbering restarts at 0 on each track.
      GameObject* bag = ctx.world.CreateObject("CoinsBag" + std::to_string(i), track);
      // Waits hidden until the player earns its fall.
      bag->SetActive(false);
      bag->transform.SetLocalPosition(bags[i].position);
      auto* body = bag->AddComponent<Rigidbody>();
      body->useGravity = true;
      auto* box = bag->AddComponent<BoxCollider>();
      box->size = {kCoinBagSize, kCoinBagSize, kCoinBagSize};
      bag->AddComponent<Coins_Potli_Managment>()->IsWhiteEgaleCoinsBag = bags[i].IsWhiteEgaleCoinsBag;
    }
  }
}

}  // namespace

// The panels come before the FitBoost calls because each button's handler captures its panel's
// pointer by value; fitting a button first would bind it to a panel not yet made. The boost
// buttons themselves must already be set on ui.
void BuildBoostPanels(BuildContext& ctx) {
  UiManager* ui = ctx.ui;
  ui->BoostTime_pnl =
      MakeOfferPanel(ctx, "BoostTime_pnl", "BOOST TIME", "Every horse runs fast for a minute.", kBoostTimeKey);
  ui->Plus2Hores_pnl = MakeOfferPanel(ctx, "Plus2Hores_pnl", "+2 HORSES",
                                      "Two more horses run on every track for a minute.", kPlus2HoresKey);
  ui->Twox_Experience_pnl =
      MakeOfferPanel(ctx, "Twox_Experience_pnl", "2X EXPERIENCE",
                     "Every finish counts twice toward your level for a minute.", kTwoXExperienceKey);
  // This offer has no matching FitBoost call below, so it gets no draining slider or timer here.
  ui->Reward_pnl =
      MakeOfferPanel(ctx, "Reward_pnl", "2X EARNING", "Every finish pays double for a minute.", kDoubleEarningKey);
  FitBoost<BootTime_Managment>(ui->BootTime, ui->BoostTime_pnl);
  FitBoost<Plus_2_Hores_Managment>(ui->Plus2Hores, ui->Plus2Hores_pnl);
  FitBoost<TwoX_Experience>(ui->TwoXExperience, ui->Twox_Experience_pnl);

  BuildWelcomeBack(ctx);
  BuildRewardPanels(ctx);
  BuildBonusCoinTemplate(ctx);
  BuildCoinBags(ctx);
}

}  // namespace paddock::scenes
