/*
 * Requests the three ad formats, listens to their events and turns an earned video reward into a
 * change in the game. A panel's key enters through ShowRewarded and waits in Key; when the SDK
 * reports the reward, Reward looks the key up in kGrants and calls the matching free function,
 * which works through the GameManager and UiManager singletons. A closed or failed ad leads back
 * to a new request, at once or after a delay, except for the banner. Awake must settle which
 * instance is live before Start sends the first requests.
 */
#include "ads/AdmobManger.h"

#include <string_view>

#include "boosts/BootTime_Managment.h"
#include "boosts/Plus_2_Hores_Managment.h"
#include "boosts/TwoX_Experience.h"
#include "boosts/Wecomeback_pnl.h"
#include "core/GameManager.h"
#include "platform/DateTime.h"
#include "platform/Effects.h"
#include "ui/AudioManager.h"
#include "ui/LevelUp_pnl.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {

// The same constants bind the methods in the constructor and name them in Invoke, InvokeRepeating
// and CancelInvoke, so a timer and its cancellation can't drift apart in spelling.
constexpr const char* kRequestInterstitial = "RequestInterstitial";
constexpr const char* kRequesRewardedVideo = "RequesRewardedVideo";

// A grant needs the game scene; the ad manager outlives scenes, so it looks each time.
GameManager* Game() {
  if (!GameManager::inst) Debug::LogError("AdmobManger: a reward arrived with no game scene; it is not granted");
  return GameManager::inst;
}
UiManager* Ui() {
  if (!UiManager::inst) Debug::LogError("AdmobManger: a reward arrived with no main screen; it is not granted");
  return UiManager::inst;
}

// Starts a boost by pressing its own button handler, so the reward takes the same path as that
// button. A null holder and a holder without the component end alike: an error is logged and
// nothing starts. `what` serves the log text alone.
template <class Boost>
void StartBoost(GameObject* holder, std::string_view what) {
  Boost* boost = holder ? holder->GetComponent<Boost>() : nullptr;
  if (!boost) {
    Debug::LogError(std::string("AdmobManger: the ") + std::string(what) +
                    " reward needs its boost component on the UiManager's object");
    return;
  }
  boost->Button_press();
}

void Hide(GameObject* panel) {
  if (panel) panel->SetActive(false);
}

void GrantDoubleEarning() {
  if (GameManager* gm = Game()) gm->DoubleEarning_1Min();
}

void GrantTwoXExperience() {
  if (UiManager* ui = Ui()) StartBoost<TwoX_Experience>(ui->TwoXExperience, "double experience");
}

// Both singletons are looked up before the test, so each missing one gets its own log line, and no
// coins are added unless the panel's owner is there too.
void GrantInvestment() {
  GameManager* gm = Game();
  UiManager* ui = Ui();
  if (!gm || !ui) return;
  GameManager::TotalCoins() += gm->Investment;
  gm->Coins_PS->Play();
  Hide(ui->Investment_pnl);
}

void GrantBoostTime() {
  if (UiManager* ui = Ui()) StartBoost<BootTime_Managment>(ui->BootTime, "boost time");
}

void GrantWelcomeBack() {
  UiManager* ui = Ui();
  if (!ui) return;
  auto* panel = ui->WelComeBack_pnl ? ui->WelComeBack_pnl->GetComponent<Wecomeback_pnl>() : nullptr;
  if (!panel) {
    Debug::LogError("AdmobManger: the welcome-back reward needs the Wecomeback_pnl on WelComeBack_pnl");
    return;
  }
  // This is one half of the doubled payout: with Coins at 500, 500 is added here and 500 by the
  // hide below, 1000 in all.
  GameManager::TotalCoins() += panel->Coins;
  // Hiding the panel pays its coins once more.
  Hide(ui->WelComeBack_pnl);
}

void GrantLevelUp() {
  UiManager* ui = Ui();
  if (!ui) return;
  GameManager::TotalCoins() += ui->levelUp_Pnl->Bonus;
  // Together with the hide below, the player ends up with two gift boxes and twice the bonus.
  GameManager::GiftBoxCounter() += 1;
  // Hiding the panel pays the bonus and a gift box once more.
  Hide(ui->levelUp_Pnl->gameObject());
}

void GrantPlus2Hores() {
  if (UiManager* ui = Ui()) StartBoost<Plus_2_Hores_Managment>(ui->Plus2Hores, "two horses");
}

struct Grant {
  const char* key;
  void (*grant)();
};

// A new reward needs a key in the header, a grant function above and a row here; a key without a
// row grants nothing.
constexpr Grant kGrants[] = {
    {AdmobManger::kDoubleEarning_1Min, GrantDoubleEarning},
    {AdmobManger::k2xExperiene, GrantTwoXExperience},
    {AdmobManger::kInvestment, GrantInvestment},
    {AdmobManger::kBoostTime, GrantBoostTime},
    {AdmobManger::k2xWelcomeBack, GrantWelcomeBack},
    {AdmobManger::k2xLevelUp, GrantLevelUp},
    {AdmobManger::kPlus2Hores, GrantPlus2Hores},
};

}  // namespace

// Binding happens at construction, so the names are known before Start can cause a retry to be
// scheduled.
AdmobManger::AdmobManger() {
  BindCall(kRequestInterstitial, &AdmobManger::RequestInterstitial);
  BindCall(kRequesRewardedVideo, &AdmobManger::RequesRewardedVideo);
}

AdsService& AdmobManger::Ads() const { return world().Service<AdsService>(); }

// The first instance to wake wins. A later one marks itself and destroys its object, and the mark
// keeps Start from requesting a second set of ads if it still runs.
void AdmobManger::Awake() {
  if (inst && inst != this) {
    duplicate_ = true;
    world().Destroy(gameObject());
    return;
  }
  inst = this;
  world().DontDestroyOnLoad(gameObject());
}

void AdmobManger::Start() {
  if (duplicate_) return;
  RequestInterstitial();
  RequesRewardedVideo();
  ShowBanner();
}

void AdmobManger::OnDestroy() { Forget(); }

// A world torn down without its hooks still removes its components.
AdmobManger::~AdmobManger() { Forget(); }

// Runs from both OnDestroy and the destructor. The second call finds `inst` already cleared and
// does nothing, and a duplicate going away leaves the live manager's state alone.
void AdmobManger::Forget() {
  if (inst != this) return;
  // The one manager goes only when the application ends; what it kept in class fields
  // starts afresh with the next run.
  inst = nullptr;
  isBannerShow = false;
}

// The flag changes even when no AudioManager exists; just the replay is skipped then.
void AdmobManger::SetMusicGate(bool open) {
  AudioManager::IsMusicPlay = open;
  if (AudioManager::Inst) AudioManager::Inst->MPlay(AudioManager::kBackgroundMusic);
}

// Without a loaded video nothing changes: the music gate stays as it was and Key keeps its old
// value. Once closed here, the gate is opened again by the closed or the failed-to-show handler.
void AdmobManger::ShowRewarded(const std::string& k) {
  if (!rewardedAd || !rewardedAd->IsLoaded()) return;
  SetMusicGate(false);
  rewardedAd->Show();
  Key = k;
}

// When nothing is loaded, this call just starts a request; the ad is not shown on arrival, so the
// caller has to ask again.
void AdmobManger::ShowIntetrtitial() {
  if (IsLoaded())
    interstitial->Show();
  else
    RequestInterstitial();
}

bool AdmobManger::IsLoaded() const { return interstitial && interstitial->IsLoaded(); }

// Each request replaces the previous ad object with a new one. The listeners are attached before
// LoadAd so that an event raised during the load still reaches its handler.
void AdmobManger::RequestInterstitial() {
  interstitial = Ads().CreateInterstitial(IntertitialID);
  AdRequest request = AdRequest::Builder().Build();
  interstitial->OnAdLoaded.AddListener([this] { HandleOnAdLoaded(); });
  interstitial->OnAdFailedToLoad.AddListener([this](const std::string& m) { HandleOnAdFailedToLoad(m); });
  interstitial->OnAdOpening.AddListener([this] { HandleOnAdOpened(); });
  interstitial->OnAdClosed.AddListener([this] { HandleOnAdClosed(); });
  interstitial->LoadAd(request);
}

void AdmobManger::RequesRewardedVideo() {
  rewardedAd = Ads().CreateRewarded(RewardVideoID);
  rewardedAd->OnAdLoaded.AddListener([this] { HandleRewardedAdLoaded(); });
  rewardedAd->OnAdOpening.AddListener([this] { HandleRewardedAdOpening(); });
  rewardedAd->OnAdFailedToShow.AddListener([this](const std::string& m) { HandleRewardedAdFailedToShow(m); });
  rewardedAd->OnUserEarnedReward.AddListener([this](const ::platform::Reward& r) { HandleUserEarnedReward(r); });
  rewardedAd->OnAdClosed.AddListener([this] { HandleRewardedAdClosed(); });
  rewardedAd->OnAdFailedToLoad.AddListener([this](const std::string& m) { HandleRewardedAdFailedToLoad(m); });
  AdRequest request = AdRequest::Builder().Build();
  rewardedAd->LoadAd(request);
}

void AdmobManger::ShowBanner() {
  bannerView = Ads().CreateBanner(BannerID, AdSize::Banner(), AdPosition::Bottom);
  bannerView->OnAdLoaded.AddListener([this] { HandleBannerAdLoaded(); });
  bannerView->OnAdFailedToLoad.AddListener([this](const std::string& m) { HandleBannerAdFailedToLoad(m); });
  bannerView->OnAdOpening.AddListener([this] { HandleBannerAdOpened(); });
  bannerView->OnAdClosed.AddListener([this] { HandleBannerAdClosed(); });
  AdRequest request = AdRequest::Builder().Build();
  bannerView->LoadAd(request);
  // Set when the request goes out, not when the banner loads, so DestroyBanner also removes one
  // that is still loading.
  isBannerShow = true;
}

// Requests go out 3, 8, 13 seconds from now and so on, until HandleOnAdLoaded cancels them.
void AdmobManger::ReloadInterstrial() {
  InvokeRepeating(kRequestInterstitial, kReloadFirstSeconds, kReloadEverySeconds);
}

void AdmobManger::DestroyBanner() {
  if (!isBannerShow) return;
  if (bannerView) bannerView->Destroy();
  isBannerShow = false;
}

void AdmobManger::HandleOnAdLoaded() {
  Debug::Log("HandleAdLoaded event received");
  // Cancelling by name drops both the repeating reload and a single retry left by a failure.
  CancelInvoke(kRequestInterstitial);
}

void AdmobManger::HandleOnAdFailedToLoad(const std::string& /*message*/) {
  // One retry per failure, so the chain continues while loads fail: a failure at second 2 asks
  // again at second 12.
  if (!IsLoaded()) Invoke(kRequestInterstitial, kInterstitialRetrySeconds);
}

void AdmobManger::HandleOnAdOpened() { Debug::Log("HandleAdOpened event received"); }

void AdmobManger::HandleOnAdClosed() {
  Debug::Log("HandleAdClosed event received");
  RequestInterstitial();
}

void AdmobManger::HandleRewardedAdLoaded() {
  Debug::Log("HandleRewardedAdLoaded event received");
  CancelInvoke(kRequesRewardedVideo);
}

void AdmobManger::HandleRewardedAdFailedToLoad(const std::string& message) {
  Debug::Log("HandleRewardedAdFailedToLoad event received with message: " + message);
  if (!rewardedAd || !rewardedAd->IsLoaded()) Invoke(kRequesRewardedVideo, kRewardedRetrySeconds);
}

void AdmobManger::HandleRewardedAdOpening() {
  Debug::Log("HandleRewardedAdOpening event received");
  // Counted on opening, so a video closed before its reward is included.
  ++videosShown;
}

void AdmobManger::HandleRewardedAdFailedToShow(const std::string& message) {
  Debug::Log("HandleRewardedAdFailedToShow event received with message: " + message);
  // The video will not close, so nothing else would open the music gate or ask for the
  // next video: do both here, as a close would.
  SetMusicGate(true);
  RequesRewardedVideo();
}

// The SDK's amount and type are just logged; what the player receives depends on Key.
void AdmobManger::HandleUserEarnedReward(const ::platform::Reward& reward) {
  Debug::Log("HandleRewardedAdRewarded event received for " + Culture::Current().FormatNumber(reward.Amount) + " " +
             reward.Type);
  Reward();
}

// Runs whether or not a reward was earned, so an abandoned video also restores the music and gets
// a successor.
void AdmobManger::HandleRewardedAdClosed() {
  Debug::Log("HandleRewardedAdClosed event received");
  SetMusicGate(true);
  RequesRewardedVideo();
}

void AdmobManger::HandleBannerAdLoaded() { Debug::Log("Banner HandleAdLoaded event received"); }

// A banner that did not load is not asked for again.
void AdmobManger::HandleBannerAdFailedToLoad(const std::string& /*message*/) {}

void AdmobManger::HandleBannerAdOpened() { Debug::Log("Banner HandleAdOpened event received"); }

void AdmobManger::HandleBannerAdClosed() { Debug::Log("Banner HandleAdClosed event received"); }

void AdmobManger::Reward() {
  if (!Key) return;
  for (const Grant& g : kGrants) {
    // Key holds a std::string, so this compares the text, not the pointers.
    if (*Key != g.key) continue;
    g.grant();
    // A key's first grant creates its entry at zero and raises it to 1.
    ++rewardsGranted[*Key];
    return;
  }
}

}  // namespace paddock
