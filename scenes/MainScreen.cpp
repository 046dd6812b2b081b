// Builds the game manager, the canvas and the main screen: the top bar, the player-level
// strip, the offer buttons, the track row and the bottom bar of the current track.
#include "platform/Animator.h"
#include "platform/Effects.h"
#include "race/AnimationEvent.h"
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

namespace {

constexpr Vector2 kReference{1080, 1920};
constexpr float kTopBar = 150;
constexpr float kLevelStrip = 110;
constexpr float kBottomBar = 330;
constexpr float kTrackRow = 214;
// The ad banner takes a 50-in-360 strip along the bottom of the screen: 150 of our 1080
// units. The bottom bar sits above it, so the banner never hides the current track.
constexpr float kBannerSpace = 150;
// An offer button with the timer that hangs below it while its boost runs.
constexpr float kOfferPitch = 250;

// The floating coin label: rises from the finish line, fades and removes itself.
GameObject* MakeCoinLabelTemplate(GameObject* canvas) {
  GameObject* root = MakeRect(canvas, "EarningCoins", Place::At({0.5f, 0.5f}, {}, {220, 84}));
  // On a dark plate: the gold figures rise over turf, sand and snow alike.
  auto* plate = root->AddComponent<Image>();
  plate->color = {palette::kBar.r, palette::kBar.g, palette::kBar.b, 0.8f};
  plate->sprite = Sprite::Named("pill");
  plate->raycastTarget = false;
  MakeText(root, "Amount", Place::Fill(), "0", 54, palette::kGold);
  auto* anim = root->AddComponent<Animator>();
  AnimationClip rise;
  rise.keys = {{.time = 0, .offset = {0, 0}, .alpha = 1}, {.time = 1.2f, .offset = {0, 160}, .alpha = 0}};
  rise.events = {{.time = 1.2f, .method = "Destroid_obj"}};
  anim->AddState("Rise", rise);
  anim->defaultState = "Rise";
  root->AddComponent<AnimationEvent>();
  root->SetActive(false);
  return root;
}

// The track row: one button per track on a strip that scrolls sideways when the tracks
// are more than the screen is wide. Six fit side by side on a portrait phone.
constexpr float kTrackButtonWidth = 160;
constexpr float kTrackButtonHeight = 150;
constexpr float kTrackButtonGap = 12;
constexpr float kTrackRowMargin = 14;
constexpr float kTrackNameHeight = 34;

Button* MakeTrackButton(GameObject* strip, int index, const TrackDef& def, UiManager* ui) {
  const float x = kTrackRowMargin + kTrackButtonWidth * 0.5f + index * (kTrackButtonWidth + kTrackButtonGap);
  Place place{{0, 0}, {0, 0}, {x, 16 + kTrackButtonHeight * 0.5f}, {kTrackButtonWidth, kTrackButtonHeight}};
  Button* b = MakeButton(strip, "Track" + std::to_string(index), place, "", nullptr, def.iconColor);
  if (auto* img = b->gameObject()->GetComponent<Image>()) img->sprite = Sprite::Named(def.icon);
  GameObject* obj = b->gameObject();
  // 0: the selected mark; 1: padlock; 2: "LVL n"; 3: price; 4: the buy control.
  MakeImage(obj, "Selected", Place::Fill(-6), palette::kGold, "frame")->raycastTarget = false;
  MakeImage(obj, "Lock", Place::At({0.5f, 0.64f}, {}, {60, 70}), palette::kBar, "padlock")->raycastTarget = false;
  // The level and the price sit on plates of their own: the track's picture under them can be
  // any colour (the gold price on the yellow sun was unreadable).
  Image* levelPlate = MakeImage(obj, "UnlockLevel", Place::At({0.5f, 0.2f}, {}, {150, 46}), palette::kBar, "pill");
  levelPlate->raycastTarget = false;
  MakeText(levelPlate->gameObject(), "Text", Place::Fill(), "LVL 1", 34);
  Image* pricePlate = MakeImage(obj, "Price", Place::At({0.5f, 0.66f}, {}, {140, 52}), palette::kBar, "pill");
  pricePlate->raycastTarget = false;
  MakeText(pricePlate->gameObject(), "Text", Place::Fill(), "0", 42, palette::kGold);
  MakeButton(
      obj, "Buy", Place::At({0.5f, 0.2f}, {}, {136, 52}), "BUY", [ui, index] { ui->MapUnlock_btn_press(index); },
      palette::kButtonGreen, nullptr, 32);
  MakeText(obj, "Name", Place::Top(kTrackNameHeight, -kTrackNameHeight - 6), def.MapName, 22);
  obj->GetChild(0)->SetActive(index == 0);
  // The whole button buys a track while its buy control shows, and selects it otherwise.
  b->onClick.AddListener([ui, index, buy = obj->GetChild(4)] {
    if (buy->activeSelf())
      ui->MapUnlock_btn_press(index);
    else
      ui->SelectedMap(index);
  });
  return b;
}

void BuildTrackRow(GameObject* canvas, const GameContent& content, UiManager* ui, float height, float bottom) {
  GameObject* row = MakeImage(canvas, "TrackRow", Place::Bottom(height, bottom), palette::kDim)->gameObject();
  row->AddComponent<RectMask2D>();
  auto* scroll = row->AddComponent<ScrollRect>();
  const float width = 2 * kTrackRowMargin + static_cast<float>(content.tracks.size()) * kTrackButtonWidth +
                      static_cast<float>(content.tracks.size() > 0 ? content.tracks.size() - 1 : 0) * kTrackButtonGap;
  GameObject* strip = MakeRect(row, "Content", {{0, 0}, {0, 1}, {}, {width, 0}, {0, 0.5f}});
  scroll->content = strip->GetComponent<RectTransform>();
  for (size_t i = 0; i < content.tracks.size(); ++i)
    ui->AllLevel_btn_List.push_back(MakeTrackButton(strip, static_cast<int>(i), content.tracks[i], ui));
  // A thin bar along the bottom edge shows where the row stands.
  Image* bar = MakeImage(row, "MapScrollbar", Place::Bottom(8, 2), palette::kBar);
  bar->raycastTarget = false;
  Image* handle = MakeImage(bar->gameObject(), "Handle", Place::Fill(), palette::kPanelLight);
  handle->raycastTarget = false;
  ui->MapScrollbar = bar->gameObject()->AddComponent<Scrollbar>();
  ui->MapScrollbar->handleRect = handle->GetComponent<RectTransform>();
  ui->MapScrollbar->interactable = false;
  scroll->horizontalScrollbar = ui->MapScrollbar;
}

// Under every other panel: it shows on a first start only, when nothing else does.
void BuildPrivacyPanel(GameObject* canvas, UiManager* ui) {
  GameObject* body = nullptr;
  ui->Privacy_pnl = MakePanel(canvas, "Privacy_pnl", {920, 900}, "YOUR PRIVACY", &body);
  MakeText(body, "Message", Place::At({0.5f, 0.62f}, {}, {800, 300}),
           "Your progress is kept on this device. Ads may use an advertising identifier. "
           "Read how in our privacy policy and terms.",
           40);
  MakeButton(
      body, "Privacy_btn", Place::At({0.5f, 0.38f}, {-200, 0}, {360, 100}), "PRIVACY",
      [ui] { ui->Privacy_btn_press(); }, palette::kPanelLight, nullptr, 38);
  MakeButton(
      body, "TOs_btn", Place::At({0.5f, 0.38f}, {200, 0}, {360, 100}), "TERMS", [ui] { ui->TOs_btn_press(); },
      palette::kPanelLight, nullptr, 38);
  MakeButton(
      body, "Accept", Place::At({0.5f, 0.14f}, {}, {400, 130}), "ACCEPT",
      [panel = ui->Privacy_pnl] { panel->SetActive(false); }, palette::kButtonGreen);
}

}  // namespace

void BuildMainScreen(BuildContext& ctx) {
  World& world = ctx.world;
  const GameContent& content = ctx.content;

  // The canvas first: the game manager's labels and the main screen hang on it.
  GameObject* canvas = MakeRect(nullptr, "Canvas", Place::Fill());
  canvas->AddComponent<Canvas>();
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->referenceResolution = kReference;
  ctx.canvas = canvas;

  GameObject* gmObj = world.CreateObject("GameManager");
  auto* gm = gmObj->AddComponent<GameManager>();
  ctx.gameManager = gm;
  gm->AllMapList = ctx.tracks;
  gm->MapTargetLevelList = content.MapTargetLevelList;
  gm->RatingValues_ = content.RatingValues_;
  gm->Coins_PS = MakeEffect(canvas, "Coins_PS", palette::kGold);
  gm->DoubleCoinsEarning_PS = MakeEffect(canvas, "DoubleCoinsEarning_PS", palette::kButtonGreen);
  gm->DoubleCoinsEarning_PS->gameObject()->SetActive(false);
  gm->EarningCoins_prefab = MakeCoinLabelTemplate(canvas);

  // Its creation hook reads the scaler, so the reference is set before it wakes.
  GameObject* uiObj = world.CreateObject("UiManager");
  uiObj->SetActive(false);
  UiManager* ui = uiObj->AddComponent<UiManager>();
  ctx.ui = ui;
  ui->MainCam = scaler;
  uiObj->SetActive(true);

  // Top bar: coins on the left, the current track's rating on the right.
  GameObject* top = MakeImage(canvas, "TopBar", Place::Top(kTopBar), palette::kBar)->gameObject();
  MakeImage(top, "CoinIcon", Place::At({0, 0.5f}, {70, 0}, {80, 80}), palette::kGold, "coin");
  ui->Main_Coin_txt = MakeText(top, "Main_Coin_txt", {{0, 0}, {0.5f, 1}, {130, 0}, {-130, 0}, {0, 0.5f}}, "$ 8", 60,
                               palette::kText, Text::Anchor::MiddleLeft);
  MakeImage(top, "StarIcon", Place::At({0.58f, 0.5f}, {}, {70, 70}), palette::kGold, "star");
  ui->MapRating_txt = MakeText(top, "MapRating_txt", Place::At({0.7f, 0.62f}, {}, {200, 60}), "0.000", 48);
  {
    // Each track level-up pulses the rating until it reaches five stars; the pulse ends at
    // the label's own size, so the layout is untouched.
    auto* pulse = ui->MapRating_txt->gameObject()->AddComponent<Animator>();
    AnimationClip clip;
    clip.keys = {{.time = 0, .scale = {1, 1, 1}},
                 {.time = 0.12f, .scale = {1.25f, 1.25f, 1}},
                 {.time = 0.3f, .scale = {1, 1, 1}}};
    pulse->AddState("Scale_1to1_1to1", clip);
  }
  ui->MapRating_slider = MakeSlider(top, "MapRating_slider", Place::At({0.7f, 0.25f}, {}, {200, 24}), 0, 5);
  GameObject* settingsBtn = MakeButton(
                                top, "Settings", Place::At({1, 0.5f}, {-80, 0}, {110, 110}), "",
                                [ui] {
                                  if (ui->Setting_pnl) ui->Setting_pnl->SetActive(true);
                                },
                                palette::kPanelLight)
                                ->gameObject();
  if (auto* img = settingsBtn->GetComponent<Image>()) img->sprite = Sprite::Named("gear");

  // Player level: the level, the progress to the next, and the button when it is full.
  GameObject* strip = MakeImage(canvas, "LevelStrip", Place::Top(kLevelStrip, kTopBar), palette::kPanel)->gameObject();
  ui->MainLevel_txt = MakeText(strip, "MainLevel_txt", {{0, 0}, {0.3f, 1}, {}, {}}, "Level 1", 48);
  ui->MainLevelUp_Slider = MakeSlider(strip, "MainLevelUp_Slider", {{0.32f, 0.3f}, {0.96f, 0.7f}, {}, {}}, 0, 100);
  ui->MainLevelUp_btn = MakeButton(
      strip, "MainLevelUp_btn", {{0.32f, 0.1f}, {0.96f, 0.9f}, {}, {}}, "LEVEL UP!",
      [ui] { ui->MainLevelUp_btn_press(); }, palette::kButtonGreen);
  ui->MainLevelUp_btn->gameObject()->SetActive(false);

  // Offers down the left side; the boosts drive when they show.
  const float offerTop = -(kTopBar + kLevelStrip + 40);
  auto offer = [&](const char* name, const char* caption, int slot, Color color) {
    Button* b = MakeButton(canvas, name, Place::At({0, 1}, {110, offerTop - 80 - slot * kOfferPitch}, {180, 170}),
                           caption, nullptr, color, nullptr, 34);
    b->gameObject()->SetActive(false);
    return b->gameObject();
  };
  ui->BootTime = offer("BootTime", "BOOST", 0, palette::kButtonBlue);
  ui->Plus2Hores = offer("Plus2Hores", "+2", 1, palette::kButtonGreen);
  ui->TwoXExperience = offer("TwoXExperience", "2X XP", 2, palette::kButtonRed);
  ui->TwoX1Min_btn = MakeButton(
      canvas, "TwoX1Min_btn", Place::At({1, 1}, {-110, offerTop - 80}, {180, 170}), "2X $",
      [ui] {
        if (ui->Reward_pnl) ui->Reward_pnl->SetActive(true);
      },
      palette::kGold, nullptr, 40);
  ui->TwoX1Min_PS = MakeEffect(ui->TwoX1Min_btn->gameObject(), "TwoX1Min_PS", palette::kGold);
  ui->Two_x_Earning_slider =
      MakeSlider(ui->TwoX1Min_btn->gameObject(), "Two_x_Earning_slider", Place::Bottom(20, -26), 0, 60);
  MakeButton(
      canvas, "CameraButton", Place::At({1, 1}, {-110, offerTop - 270}, {150, 150}), "CAM",
      [ui] { ui->CameraAngleChange(); }, palette::kPanelLight, nullptr, 36);

  // The gift-box button with its count.
  ui->GiftBox_Btn = MakeButton(canvas, "GiftBox_Btn",
                               Place::At({1, 0}, {-110, kBannerSpace + kBottomBar + kTrackRow + 110}, {170, 170}),
                               "GIFT", nullptr, palette::kButtonRed, nullptr, 36);
  // The count on a dark badge of its own: it stands out over the button and the turf alike.
  Image* giftBadge = MakeImage(ui->GiftBox_Btn->gameObject(), "GiftBox_badge", Place::At({1, 1}, {-20, -20}, {70, 70}),
                               palette::kBar, "badge");
  giftBadge->raycastTarget = false;
  ui->GiftBox_txt = MakeText(giftBadge->gameObject(), "GiftBox_txt", Place::Fill(), "0", 40, palette::kGold);

  BuildTrackRow(canvas, content, ui, kTrackRow, kBannerSpace + kBottomBar);

  // Bottom bar: the current track.
  MakeImage(canvas, "BannerSpace", Place::Bottom(kBannerSpace), palette::kBar)->raycastTarget = false;
  GameObject* bottom =
      MakeImage(canvas, "BottomBar", Place::Bottom(kBottomBar, kBannerSpace), palette::kPanel)->gameObject();
  ui->Map_Name_txt = MakeText(bottom, "Map_Name_txt", Place::Top(70, 10), "", 52, palette::kGold);
  auto stat = [&](const char* name, const char* caption, float x) {
    MakeText(bottom, std::string(name) + "_caption", Place::At({x, 0.62f}, {}, {240, 40}), caption, 30);
    return MakeText(bottom, name, Place::At({x, 0.48f}, {}, {240, 56}), "", 46);
  };
  ui->Total_Hores_txt = stat("Total_Hores_txt", "HORSES", 0.14f);
  ui->Hores_Earn_Coin_txt = stat("Hores_Earn_Coin_txt", "PER HORSE", 0.38f);
  ui->Currrant_Lvl_txt = MakeText(bottom, "Currrant_Lvl_txt", Place::At({0.08f, 0.18f}, {}, {150, 50}), "LVL 1", 36);
  ui->Level_Up_slider = MakeSlider(bottom, "Level_Up_slider", Place::At({0.33f, 0.18f}, {}, {300, 30}), 1, 5);
  ui->Target_Lvl_txt = MakeText(bottom, "Target_Lvl_txt", Place::At({0.58f, 0.18f}, {}, {150, 50}), "LVL 5", 36);
  ui->UpdateLevel_btn = MakeButton(
      bottom, "UpdateLevel_btn", Place::At({0.82f, 0.4f}, {}, {320, 200}), "", [ui] { ui->LevelUp_btn_press(); },
      palette::kButtonGreen);
  // The button's first child is the effect its press plays.
  GameObject* btn = ui->UpdateLevel_btn->gameObject();
  MakeEffect(btn, "Press_PS", palette::kGold);
  MakeText(btn, "Caption", Place::Top(70, 10), "LEVEL UP", 40);
  ui->Update_Level_Coin_txt = MakeText(btn, "Update_Level_Coin_txt", Place::Bottom(80, 20), "$ 10", 50);
  ui->UpdateLevel_btn_Active_Spr = Sprite::Named("button_active");
  ui->UpdateLevel_btn_Deactive_Spr = Sprite::Named("button_inactive");

  // The rating-up effect panel, shown at each whole star.
  GameObject* body = nullptr;
  ui->MapRatingIncreseEffact_pnl = MakePanel(canvas, "MapRatingIncreseEffact_pnl", {860, 600}, "RATING UP!", &body);
  // It pops up in the middle of level-up taps, which did not ask for it.
  ui->MapRatingIncreseEffact_pnl->GetComponent<TapGuard>()->always = true;
  ui->MapRatingIncreseEffact_MapName_txt = MakeText(body, "MapName", Place::At({0.5f, 0.66f}, {}, {700, 70}), "", 50);
  ui->MapRatingIncreseEffact_MapRating_txt =
      MakeText(body, "MapRating", Place::At({0.5f, 0.48f}, {}, {700, 90}), "0.000", 80, palette::kGold);
  ui->MapRatingIncreseEffact_MapRating_slider =
      MakeSlider(body, "MapRatingSlider", Place::At({0.5f, 0.33f}, {}, {600, 36}), 0, 5);
  MakeButton(
      body, "Ok", Place::At({0.5f, 0.14f}, {}, {300, 110}), "OK",
      [panel = ui->MapRatingIncreseEffact_pnl] { panel->SetActive(false); }, palette::kButtonGreen);

  BuildPrivacyPanel(canvas, ui);
}

}  // namespace paddock::scenes
