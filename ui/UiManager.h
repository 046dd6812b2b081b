// The main screen, and the registry of every widget and panel of the game scene: any
// component reaches a panel through UiManager::inst. The labels follow the stored values
// every frame: the values are read again whenever the store has written anything since the
// last read, a label is formatted again only when its number moved, and a text is set only
// when it would differ.
//
// The handlers of the other screens are declared here with the main screen, and defined
// beside the feature they belong to:
//   ui/UiManager.cpp          creation, start, refresh, track buttons, track level-up
//   ui/UiManager_Panels.cpp   player level-up, buying and selecting tracks, links
//   boosts/UiManager_Rewards.cpp   the reward message panel
//   race/UiManager_Camera.cpp      the camera button
//   ads/UiManager_Ads.cpp          the watch-video buttons
// (and GameManager::Bonus with the bonus coin lives in boosts/GameManager_Bonus.cpp)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "ui/KeptLookup.h"

namespace platform {
class Culture;
}

namespace paddock {

class MegaHorseUnlock_pnl;
class LevelUp_pnl;
class Collaction_pnl;
class GiftBox_pnl;
class MapManagment;

class UiManager : public Component {
 public:
  UiManager();

  static inline UiManager* inst = nullptr;

  // Top bar and player level.
  Text* Main_Coin_txt = nullptr;
  Text* MapRating_txt = nullptr;
  Slider* MapRating_slider = nullptr;
  Text* MainLevel_txt = nullptr;
  Slider* MainLevelUp_Slider = nullptr;
  Button* MainLevelUp_btn = nullptr;

  // Bottom bar: the current track.
  Text* Map_Name_txt = nullptr;
  Text* Total_Hores_txt = nullptr;
  Text* Hores_Earn_Coin_txt = nullptr;
  Text* Currrant_Lvl_txt = nullptr;
  Text* Target_Lvl_txt = nullptr;
  Text* Update_Level_Coin_txt = nullptr;
  Button* UpdateLevel_btn = nullptr;
  const Sprite* UpdateLevel_btn_Active_Spr = nullptr;
  const Sprite* UpdateLevel_btn_Deactive_Spr = nullptr;
  Slider* Level_Up_slider = nullptr;

  // Track row.
  std::vector<Button*> AllLevel_btn_List;
  Scrollbar* MapScrollbar = nullptr;

  // Gift box, collection and mega horses.
  Text* GiftBox_txt = nullptr;
  Button* GiftBox_Btn = nullptr;
  GameObject* GiftBox_Pnl = nullptr;
  GameObject* Collaction_pnl = nullptr;
  GameObject* MegaHores_Pnl = nullptr;
  MegaHorseUnlock_pnl* MegaHoresUnlock_pnl = nullptr;

  // Boosts and offers.
  GameObject* BootTime = nullptr;
  GameObject* Plus2Hores = nullptr;
  GameObject* TwoXExperience = nullptr;
  GameObject* BoostTime_pnl = nullptr;
  GameObject* Plus2Hores_pnl = nullptr;
  GameObject* Twox_Experience_pnl = nullptr;
  GameObject* Reward_pnl = nullptr;
  Slider* Two_x_Earning_slider = nullptr;
  ParticleSystem* TwoX1Min_PS = nullptr;
  Button* TwoX1Min_btn = nullptr;

  // Rewards.
  GameObject* WelComeBack_pnl = nullptr;
  GameObject* Investment_pnl = nullptr;
  Text* Investment_txt = nullptr;
  GameObject* GetReward_pnl = nullptr;
  Text* RewardValue_txt = nullptr;
  Text* RewardMsg_txt = nullptr;

  // Player level-up and rating.
  LevelUp_pnl* levelUp_Pnl = nullptr;
  GameObject* MapRatingIncreseEffact_pnl = nullptr;
  Slider* MapRatingIncreseEffact_MapRating_slider = nullptr;
  Text* MapRatingIncreseEffact_MapRating_txt = nullptr;
  Text* MapRatingIncreseEffact_MapName_txt = nullptr;
  GameObject* RateUs_pnl = nullptr;

  // Buying a track.
  GameObject* NotEnufeCoins_pnl = nullptr;
  Text* NotEnufeCoins_Title_txt = nullptr;
  Text* NotEnufeCoins_Msg_txt = nullptr;
  Text* NotEnufeCoins_Coins_txt = nullptr;

  // Settings, notices, screen.
  GameObject* Setting_pnl = nullptr;
  GameObject* Privacy_pnl = nullptr;
  GameObject* Hand = nullptr;
  CanvasScaler* MainCam = nullptr;
  // A short line over everything, shown for a few seconds when a link could not be opened.
  GameObject* LinkMessage = nullptr;

  // Outside links, from the settings: the platform store's web address ("https://host"),
  // the other store's address in its own scheme ("itms-apps://host") with the application's
  // number there, the privacy and terms pages.
  std::string StoreHost;
  std::string AppStoreHost;
  std::string AppStoreNumber;
  std::string PrivacyLink;
  std::string TermsLink;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void UpdateTop();
  // The coin counter counts from `from` up to the coin total over `seconds`, instead of
  // jumping; a total that falls below `from` (a purchase) ends the count at once.
  void CountCoinsUp(int64_t from, float seconds);
  void UpdateBottom();
  void UpdateValue_Map_btn();
  void Active_TwoX1Min();

  // Track level-up.
  void LevelUp_btn_press();
  void MapRatingIncreseActive(double rating);

  // Player level-up, tracks, links.
  void MainLevelUp_btn_press();
  void OpanLevelUp_Pnl();
  void MapUnlock_btn_press(int32_t no);
  void SelectedMap(int32_t no);
  void NotEnufeCoinsActive(const std::string& title, int64_t Coins, const std::string& msg);
  void RateUS_btn_press();
  void Privacy_btn_press();
  void TOs_btn_press();
  void UpdateGame();
  // Tells the player that a link did not open (no browser on this machine).
  void LinkFailed();
  void Hide_LinkMessage();
  static constexpr const char* kLinkFailedText = "COULD NOT OPEN THE LINK: NO WEB BROWSER FOUND";
  static constexpr float kLinkMessageSeconds = 3;
  // Escape (Back on a phone): presses the close control of the topmost open panel that has
  // one, as a tap would; with no panel open, opens the settings.
  void Escape_press();

  // Rewards, camera, videos.
  void GetReward(const std::string& Value, const std::string& Msg);
  void CameraAngleChange();
  void ShowRewardedVideo(const std::string& key);
  void ShowInterstitial();

  // "0.000": at least one integer digit, exactly three decimals.
  static std::string FormatRating(double rating);

  // A label rewritten every frame remembers the number it shows, so that it is formatted
  // again only when the number changed or something else rewrote the label.
  struct LabelMemo {
    bool known = false;
    int64_t whole = 0;  // the number, when it is a count or an amount
    double real = 0;    // when it is not
    std::string text;
  };

  // Which children of the canvas holding the hand are panels (guard their taps), by place:
  // TutorialHand::Covered asks every frame, and the answer moves only with that canvas's tree.
  struct Panel {
    const GameObject* object;
    uint64_t tree;  // the child's tree version the answer was found at
    bool guarded;
  };
  const std::vector<Panel>& PanelsOf(const GameObject& canvas);
  // Whether a shown panel of `canvas` lies over `target` (an object of the interface; null:
  // the 3D scene, under every panel). The panels that could cover it are kept until the
  // canvas's tree changes; only their activity is looked at each time.
  bool PanelOver(const GameObject& canvas, const GameObject* target);
  // The collection's and the gift box's panel components, looked up once per change there.
  paddock::Collaction_pnl* CollectionPanel();
  paddock::GiftBox_pnl* GiftBoxPanel();

  // The stored values the main screen shows, with everything they were read under: the
  // store and its valuesVersion() (never 0 for a store that keeps one, never reused), the
  // current track, the name its keys are made from and the defaults they fall back on, and
  // the culture a rating is read in. While all of that is as it was, every read gives what
  // it gave then, so the values are read again only when one of them moved.
  struct Readings {
    const PrefStore* store = nullptr;
    uint64_t values = 0;  // 0: nothing kept
    const MapManagment* track = nullptr;
    std::string mapName;
    int32_t startingEarning = 0, startingLevelUp = 0;
    const Culture* culture = nullptr;
    int32_t giftBoxes = 0;
    int64_t coins = 0;
    // The current track's, when there is one.
    int32_t earn = 0, cost = 0, targetIndex = 0, horses = 0, level = 0, wasTarget = 0;
    double rate = 0;
  };
  // What reading every one of them now would give.
  const Readings& Read();

 private:
  // The bars from readings that are current (UpdateBottom may read again: see there).
  void ShowBottom(const Readings& r);
  void ShowTop(const Readings& r);
  const GameObject* panelsCanvas_ = nullptr;
  uint64_t panelsTree_ = 0;
  std::vector<Panel> panels_;
  // The guarded children that would cover `target`, found at the canvas's tree version `tree`.
  struct Cover {
    const GameObject* canvas = nullptr;
    uint64_t tree = 0;
    const GameObject* target = nullptr;
    uint64_t targetTree = 0;
    std::vector<const GameObject*> over;
  };
  Cover cover_;
  Readings read_;
  KeptLookup<paddock::Collaction_pnl> collectionPanel_;
  KeptLookup<paddock::GiftBox_pnl> giftBoxPanel_;
  KeptLookup<Image> levelUpImage_;
  int64_t countFrom_ = 0;
  float countSeconds_ = 0, countElapsed_ = -1;  // negative: not counting
  LabelMemo giftMemo_, coinMemo_, ratingMemo_, horsesMemo_, earnMemo_, levelMemo_, targetMemo_, costMemo_;
};

}  // namespace paddock
