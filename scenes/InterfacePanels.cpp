// Builds the player level-up panel, the price panel of a track, the rating request, the
// settings and the privacy notice; the tutorial hand on top of every panel; the sound
// manager, the remote-service hook and the tappable ground of each track.
#include "scenes/SceneBuilder.h"
#include "ui/ApiManager.h"
#include "ui/AudioManager.h"
#include "ui/CoinFeedback.h"
#include "ui/GameSounds.h"
#include "ui/LevelUp_pnl.h"
#include "ui/Setting.h"
#include "ui/Track.h"
#include "ui/TutorialHand.h"

namespace paddock::scenes {

namespace {

constexpr const char* kLevelUpVideoKey = "2xLevelUp";

void BuildLevelUpPanel(GameObject* canvas, UiManager* ui) {
  GameObject* body = nullptr;
  GameObject* root = MakePanel(canvas, "levelUp_Pnl", {940, 1180}, "LEVEL UP!", &body);
  auto* panel = root->AddComponent<LevelUp_pnl>();
  ui->levelUp_Pnl = panel;

  panel->NewTrack_txt = MakeText(body, "NewTrack_txt", Place::At({0.5f, 0.83f}, {}, {800, 70}), "NEW TRACK", 56,
                                 LevelUp_pnl::kNewTrackColor);
  // The next track's picture with the padlock over it.
  panel->Map_ic = MakeImage(body, "Map_ic", Place::At({0.5f, 0.64f}, {}, {300, 240}), palette::kText, "track");
  panel->Lock_ic = MakeImage(panel->Map_ic->gameObject(), "Lock_ic", Place::At({0.5f, 0.5f}, {}, {110, 130}),
                             palette::kBar, "padlock");
  panel->Lock_ic->raycastTarget = false;
  panel->LevelUpPnl_Level_txt =
      MakeText(body, "LevelUpPnl_Level_txt", Place::At({0.5f, 0.47f}, {}, {700, 70}), "LVL 1/1", 52);
  panel->LevelUpPnl_LevelUp_slider =
      MakeSlider(body, "LevelUpPnl_LevelUp_slider", Place::At({0.5f, 0.41f}, {}, {640, 40}), 0, 1);
  MakeText(body, "BonusCaption", Place::At({0.5f, 0.33f}, {}, {700, 50}), "LEVEL BONUS", 40);
  MakeImage(body, "CoinIcon", Place::At({0.3f, 0.26f}, {}, {80, 80}), palette::kGold, "coin");
  panel->Bonus_txt = MakeText(body, "Bonus_txt", Place::At({0.55f, 0.26f}, {}, {440, 90}), "$0", 70, palette::kGold);
  // Closing pays the bonus and a gift box (the panel's hide hook); the video pays them again.
  MakeButton(
      body, "Collect", Place::At({0.27f, 0.1f}, {}, {380, 130}), "COLLECT", [root] { root->SetActive(false); },
      palette::kButtonGreen);
  MakeButton(
      body, "WatchVideo_btn", Place::At({0.73f, 0.1f}, {}, {380, 130}), "2X VIDEO",
      [ui] { ui->ShowRewardedVideo(kLevelUpVideoKey); }, palette::kButtonBlue);
}

void BuildPricePanel(GameObject* canvas, UiManager* ui) {
  GameObject* body = nullptr;
  ui->NotEnufeCoins_pnl = MakePanel(canvas, "NotEnufeCoins_pnl", {900, 760}, "", &body);
  ui->NotEnufeCoins_Title_txt = MakeText(body, "NotEnufeCoins_Title_txt", Place::Top(120, 20), "", 60, palette::kGold);
  ui->NotEnufeCoins_Msg_txt = MakeText(body, "NotEnufeCoins_Msg_txt", Place::At({0.5f, 0.62f}, {}, {800, 120}), "", 42);
  MakeImage(body, "CoinIcon", Place::At({0.28f, 0.42f}, {}, {90, 90}), palette::kGold, "coin");
  ui->NotEnufeCoins_Coins_txt =
      MakeText(body, "NotEnufeCoins_Coins_txt", Place::At({0.55f, 0.42f}, {}, {460, 110}), "$0", 80, palette::kGold);
  MakeButton(
      body, "Ok", Place::At({0.5f, 0.14f}, {}, {340, 120}), "OK",
      [panel = ui->NotEnufeCoins_pnl] { panel->SetActive(false); }, palette::kButtonGreen);
}

void BuildRateUsPanel(GameObject* canvas, UiManager* ui) {
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(canvas, "RateUs_pnl", {900, 760}, "ENJOYING PADDOCK?", &body);
  ui->RateUs_pnl = panel;
  for (int i = 0; i < 5; ++i)
    MakeImage(body, "Star" + std::to_string(i), Place::At({0.5f, 0.64f}, {(i - 2) * 130.0f, 0}, {110, 110}),
              palette::kGold, "star")
        ->raycastTarget = false;
  MakeText(body, "Message", Place::At({0.5f, 0.42f}, {}, {800, 140}),
           "Your stable is growing fast. Would you rate us in the store?", 42);
  MakeButton(
      body, "Rate", Place::At({0.5f, 0.16f}, {-200, 0}, {360, 120}), "RATE US",
      [ui, panel] {
        ui->RateUS_btn_press();
        panel->SetActive(false);
      },
      palette::kButtonGreen);
  MakeButton(
      body, "Close", Place::At({0.5f, 0.16f}, {200, 0}, {360, 120}), "LATER", [panel] { panel->SetActive(false); },
      palette::kPanelLight);
}

Button* LinkButton(GameObject* body, std::string name, float y, std::string caption, std::function<void()> onClick) {
  return MakeButton(body, std::move(name), Place::At({0.5f, y}, {}, {620, 100}), std::move(caption), std::move(onClick),
                    palette::kPanelLight, nullptr, 40);
}

void BuildSettingsPanel(GameObject* canvas, UiManager* ui) {
  GameObject* body = nullptr;
  ui->Setting_pnl = MakePanel(canvas, "Setting_pnl", {900, 1060}, "SETTINGS", &body);
  // Shown for the first time, the panel sets its switches from the stored settings without
  // firing these handlers.
  auto* setting = ui->Setting_pnl->AddComponent<Setting>();
  setting->sount_toggle = MakeToggle(body, "Sound", Place::At({0.5f, 0.77f}, {}, {640, 110}), "SOUND");
  setting->Music_toggle = MakeToggle(body, "Music", Place::At({0.5f, 0.65f}, {}, {640, 110}), "MUSIC");
  setting->Vibration_toggle = MakeToggle(body, "Vibration", Place::At({0.5f, 0.53f}, {}, {640, 110}), "VIBRATION");
  setting->sount_toggle->onValueChanged.AddListener([setting](bool) { setting->Sound_Toggle_press(); });
  setting->Music_toggle->onValueChanged.AddListener([setting](bool) { setting->Music_Toggle_press(); });
  setting->Vibration_toggle->onValueChanged.AddListener([setting](bool) { setting->Vibration_Toggle_press(); });

  LinkButton(body, "RateUs_btn", 0.39f, "RATE US", [ui] { ui->RateUS_btn_press(); });
  LinkButton(body, "Privacy_btn", 0.29f, "PRIVACY POLICY", [ui] { ui->Privacy_btn_press(); });
  LinkButton(body, "TOs_btn", 0.19f, "TERMS OF SERVICE", [ui] { ui->TOs_btn_press(); });
  LinkButton(body, "Update_btn", 0.09f, "CHECK FOR UPDATE", [ui] { ui->UpdateGame(); });
  MakeCloseButton(body, ui->Setting_pnl);
}

// The hand last of all, so it draws over every panel it points into. It never takes a press.
void BuildHand(GameObject* canvas, UiManager* ui) {
  GameObject* hand = MakeRect(canvas, "Hand", Place::At({0.5f, 0.5f}, {}, {10, 10}));
  hand->AddComponent<TutorialHand>();
  // Child 0, the pointer: its fingertip sits on the hand object's position.
  Image* pointer = MakeImage(hand, "Pointer", Place::At({0.5f, 0.5f}, {40, -80}, {130, 150}), palette::kText, "hand");
  pointer->raycastTarget = false;
  hand->SetActive(false);
  ui->Hand = hand;
}

// Coins flying to the counter: over the panels that pay them, under the hand; they never take
// a press.
void BuildCoinFlight(BuildContext& ctx) {
  UiManager* ui = ctx.ui;
  GameObject* layer = MakeRect(ctx.canvas, "CoinFlight", Place::Fill());
  auto* feedback = layer->AddComponent<CoinFeedback>();
  feedback->coinEffect = ctx.gameManager ? ctx.gameManager->Coins_PS : nullptr;
  feedback->rewardPanel = ui->GetReward_pnl;
  if (ui->Main_Coin_txt && ui->Main_Coin_txt->gameObject()->parent())
    if (Transform* icon = ui->Main_Coin_txt->gameObject()->parent()->transform.Find("CoinIcon"))
      feedback->counter = icon->gameObject->GetComponent<RectTransform>();
  for (int i = 0; i < 8; ++i) {
    Image* coin = MakeImage(layer, "FlyingCoin" + std::to_string(i), Place::At({0.5f, 0.5f}, {}, {90, 90}),
                            palette::kGold, "coin");
    coin->raycastTarget = false;
    feedback->coins.push_back(coin->GetComponent<RectTransform>());
  }
}

// Over everything, hands included; it never takes a press.
void BuildLinkMessage(GameObject* canvas, UiManager* ui) {
  Image* box = MakeImage(canvas, "LinkMessage", Place::At({0.5f, 0.5f}, {0, -260}, {960, 130}), palette::kBar, "panel");
  box->raycastTarget = false;
  MakeText(box->gameObject(), "Text", Place::Fill(16), UiManager::kLinkFailedText, 38);
  box->gameObject()->SetActive(false);
  ui->LinkMessage = box->gameObject();
}

}  // namespace

// The sound manager with the game's sounds. Made in both scenes, so a scene built on
// its own has one; the loading scene's survives into the game and the second removes itself.
AudioManager* BuildAudioManager(World& world) {
  // Filled before it wakes: the sources are made from the entries when it is created.
  GameObject* obj = world.CreateObject("AudioManager");
  obj->SetActive(false);
  auto* audio = obj->AddComponent<AudioManager>();
  audio->sounsManagers = {
      {.name = AudioManager::kBackgroundMusic, .audioClip = GameSounds::BackgroundTune(), .IsLoop = true},
      {.name = AudioManager::kHorseNeighing, .audioClip = GameSounds::HorseNeigh(), .IsLoop = false},
      {.name = AudioManager::kButtonClick, .audioClip = GameSounds::ButtonClick(), .IsLoop = false},
      {.name = AudioManager::kChime, .audioClip = GameSounds::Chime(), .IsLoop = false},
      {.name = AudioManager::kCoins, .audioClip = GameSounds::CoinClink(), .IsLoop = false}};
  obj->SetActive(true);
  return audio;
}

void BuildInterfacePanels(BuildContext& ctx) {
  GameObject* canvas = ctx.canvas;
  UiManager* ui = ctx.ui;
  ui->StoreHost = ctx.settings.storeHost;
  ui->AppStoreHost = ctx.settings.appStoreHost;
  ui->AppStoreNumber = ctx.settings.appStoreNumber;
  ui->PrivacyLink = ctx.settings.privacyUrl;
  ui->TermsLink = ctx.settings.termsUrl;

  BuildLevelUpPanel(canvas, ui);
  BuildPricePanel(canvas, ui);
  BuildRateUsPanel(canvas, ui);
  BuildSettingsPanel(canvas, ui);
  BuildCoinFlight(ctx);
  BuildHand(canvas, ui);
  BuildLinkMessage(canvas, ui);

  BuildAudioManager(ctx.world);
  ctx.world.CreateObject("ApiManager")->AddComponent<ApiManager>();

  for (MapManagment* m : ctx.tracks)
    if (Transform* ground = m->transform().Find("Ground")) ground->gameObject->AddComponent<Track>()->mapManagment = m;
}

}  // namespace paddock::scenes
