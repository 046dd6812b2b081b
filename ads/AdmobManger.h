// The ad manager: the one component that talks to the ads SDK. It keeps a banner, an
// interstitial and a rewarded video requested, reloads them by fixed delays, shows a
// rewarded video when a panel asks for one, and grants the reward named by the panel's key
// when the SDK reports that the player earned it. The reward keys are the only contract
// between the panels that offer a video and the rest of the game; the dispatch table lives
// here alone.
//
// One instance lives for the whole run, created by the loading scene and kept across scene
// loads; the game scene reaches it through `inst`.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Engine.h"
#include "platform/Ads.h"

namespace paddock {

class AdmobManger : public Component {
 public:
  AdmobManger();
  AdmobManger(const AdmobManger&) = default;
  ~AdmobManger() override;

  static inline AdmobManger* inst = nullptr;

  std::shared_ptr<BannerView> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewardedAd;
  // The key of the last ShowRewarded; kept after its grant.
  std::optional<std::string> Key;

  // Ad unit identifiers, from the settings; set before the first manager wakes.
  static inline std::string BannerID;
  static inline std::string IntertitialID;
  static inline std::string RewardVideoID;
  static inline bool isBannerShow = false;

  // What the run's report counts: rewarded videos that opened, and grants by key.
  int videosShown = 0;
  std::map<std::string, int> rewardsGranted;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowRewarded(const std::string& k);
  void ShowIntetrtitial();
  // Whether the interstitial is loaded.
  bool IsLoaded() const;
  void RequestInterstitial();
  void RequesRewardedVideo();
  void ShowBanner();
  void ReloadInterstrial();
  void DestroyBanner();

  // Interstitial events.
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  // Rewarded video events.
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward(const ::platform::Reward& reward);
  void HandleRewardedAdClosed();
  // Banner events.
  void HandleBannerAdLoaded();
  void HandleBannerAdFailedToLoad(const std::string& message);
  void HandleBannerAdOpened();
  void HandleBannerAdClosed();

  // Grants what `Key` names; nothing for any other key or none.
  void Reward();

  // The keys, letter for letter.
  static constexpr const char* kDoubleEarning_1Min = "DoubleEarning_1Min";
  static constexpr const char* k2xExperiene = "2xExperiene";
  static constexpr const char* kInvestment = "Investment";
  static constexpr const char* kBoostTime = "BoostTime";
  static constexpr const char* k2xWelcomeBack = "2xWelcomeBack";
  static constexpr const char* k2xLevelUp = "2xLevelUp";
  static constexpr const char* kPlus2Hores = "+2Hores";

  // Seconds before a failed load is tried again, and the retry cadence of ReloadInterstrial.
  static constexpr float kInterstitialRetrySeconds = 10;
  static constexpr float kRewardedRetrySeconds = 15;
  static constexpr float kReloadFirstSeconds = 3;
  static constexpr float kReloadEverySeconds = 5;

 private:
  AdsService& Ads() const;
  // The music gate, opened or closed, then the background music follows it.
  static void SetMusicGate(bool open);
  void Forget();
  bool duplicate_ = false;
};

}  // namespace paddock
