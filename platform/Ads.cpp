/*
 * Keeps each ad's state and turns provider answers into events for the game. An ad's calls go
 * through a shared link to the service, which checks the state and passes the request to the
 * provider; the answer is queued with a weak reference to the ad, and Deliver later updates the
 * state and raises the event. The mutex guards the queue alone, so states, provider and handlers
 * belong to the thread that runs the late step.
 */
#include "platform/Ads.h"

#include "platform/AdsScripted.h"

namespace platform {

// The ads reach their service through this, so that an ad kept past its world's end does
// nothing instead of touching a service that is gone.
struct Ad::Link {
  AdsService* service = nullptr;
};

std::string_view AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "ad";
}

Ad::Ad(std::shared_ptr<Link> link, AdFormat format, std::string adUnitId)
    : link_(std::move(link)), format_(format), adUnitId_(std::move(adUnitId)) {}

void Ad::LoadAd(const AdRequest& /*request*/) {
  if (link_->service) link_->service->Load(*this);
}

void Ad::ShowAd() {
  if (link_->service) link_->service->Show(*this);
}

void Ad::DestroyAd() {
  if (link_->service) link_->service->Destroy(*this);
}

// The provider is built before the mutex and the queue, which are declared after it, so a
// provider's constructor must not post answers.
AdsService::AdsService(World& world)
    : world_(world), link_(std::make_shared<Ad::Link>()), provider_(std::make_unique<ScriptedAdsProvider>(*this)) {
  link_->service = this;
}

// The queue and mutex are destroyed before the provider, so a provider's destructor must not post
// either.
AdsService::~AdsService() { link_->service = nullptr; }

std::shared_ptr<BannerView> AdsService::CreateBanner(std::string adUnitId, AdSize size, AdPosition position) {
  return std::shared_ptr<BannerView>(new BannerView(link_, std::move(adUnitId), size, position));
}

std::shared_ptr<InterstitialAd> AdsService::CreateInterstitial(std::string adUnitId) {
  return std::shared_ptr<InterstitialAd>(new InterstitialAd(link_, AdFormat::Interstitial, std::move(adUnitId)));
}

std::shared_ptr<RewardedAd> AdsService::CreateRewarded(std::string adUnitId) {
  return std::shared_ptr<RewardedAd>(new RewardedAd(link_, AdFormat::Rewarded, std::move(adUnitId)));
}

// The old provider is retired while it still exists; passing null brings back the scripted one.
void AdsService::SetProvider(std::unique_ptr<AdsProvider> provider) {
  provider_->Retire();
  provider_ = provider ? std::move(provider) : std::make_unique<ScriptedAdsProvider>(*this);
}

void AdsService::Load(Ad& ad) {
  switch (ad.state_) {
    case Ad::State::Destroyed:
      return;
    case Ad::State::Loading:
      // One load at a time: the one under way answers.
      return;
    case Ad::State::Showing:
      PostFailedToLoad(ad.weak_from_this(), "The ad is showing and cannot be loaded again.");
      return;
    default:
      break;
  }
  // New, loaded, failed and used ads get here; a loaded one is not ready again until the new
  // answer.
  ad.state_ = Ad::State::Loading;
  provider_->Load(ad.shared_from_this());
}

void AdsService::Show(Ad& ad) {
  if (ad.state_ != Ad::State::Loaded) {
    PostFailedToShow(ad.weak_from_this(), "The ad is not ready to be shown.");
    return;
  }
  ad.state_ = Ad::State::Showing;
  provider_->Show(ad.shared_from_this());
}

void AdsService::Destroy(Ad& ad) {
  if (ad.state_ == Ad::State::Destroyed) return;
  // Final: Load refuses this state and Deliver drops answers still queued for it.
  ad.state_ = Ad::State::Destroyed;
  provider_->Destroy(ad);
}

void AdsService::PostLoaded(const AdRef& ad) { Post({ad, Kind::Loaded, {}, {}}); }
void AdsService::PostFailedToLoad(const AdRef& ad, std::string message) {
  Post({ad, Kind::FailedToLoad, std::move(message), {}});
}
void AdsService::PostOpening(const AdRef& ad) { Post({ad, Kind::Opening, {}, {}}); }
void AdsService::PostClosed(const AdRef& ad) { Post({ad, Kind::Closed, {}, {}}); }
void AdsService::PostFailedToShow(const AdRef& ad, std::string message) {
  Post({ad, Kind::FailedToShow, std::move(message), {}});
}
void AdsService::PostUserEarnedReward(const AdRef& ad, Reward reward) {
  Post({ad, Kind::Reward, {}, std::move(reward)});
}

void AdsService::Post(Answer answer) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(answer));
}

size_t AdsService::queuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void AdsService::Deliver() {
  std::vector<Answer> batch;
  {
    std::lock_guard lock(mutex_);
    // Handlers run outside the lock: one that loads an ad may post again, and one thread must not
    // lock this mutex twice.
    batch.swap(queue_);
  }
  for (const Answer& answer : batch) {
    // Held for the whole delivery: a handler may let go of the ad it runs for.
    std::shared_ptr<Ad> ad = answer.ad.lock();
    // Checked per answer: an ad destroyed in its opening handler gets neither the reward nor the
    // close from the same batch.
    if (ad && ad->state_ != Ad::State::Destroyed) Hand(*ad, answer);
  }
}

// The state is set before the handlers run, so a handler may load or destroy the ad without its
// new state being overwritten.
void AdsService::Hand(Ad& ad, const Answer& answer) {
  switch (answer.kind) {
    case Kind::Loaded:
      if (ad.state_ != Ad::State::Loading) return;  // an answer to a load that was overtaken
      ad.state_ = Ad::State::Loaded;
      ad.OnAdLoaded.Invoke();
      return;
    case Kind::FailedToLoad:
      if (ad.state_ == Ad::State::Loading) ad.state_ = Ad::State::Failed;
      ad.OnAdFailedToLoad.Invoke(answer.message);
      return;
    case Kind::Opening:
      ad.OnAdOpening.Invoke();
      return;
    case Kind::Closed:
      // A banner stays on screen after its advertiser's page was visited.
      if (ad.format_ != AdFormat::Banner) ad.state_ = Ad::State::Used;
      ad.OnAdClosed.Invoke();
      return;
    case Kind::FailedToShow:
      if (ad.state_ == Ad::State::Showing) ad.state_ = Ad::State::Used;
      // A banner matches neither cast and raises nothing here.
      if (auto* r = dynamic_cast<RewardedAd*>(&ad)) r->OnAdFailedToShow.Invoke(answer.message);
      if (auto* i = dynamic_cast<InterstitialAd*>(&ad)) i->OnAdFailedToShow.Invoke(answer.message);
      return;
    case Kind::Reward:
      if (auto* r = dynamic_cast<RewardedAd*>(&ad)) r->OnUserEarnedReward.Invoke(answer.reward);
      return;
  }
}

void AdsService::LateStep(float dt) {
  // Stepping first lets answers the provider posts in this step go out in the same frame.
  provider_->Step(dt);
  Deliver();
}

void AdsService::OnObjectDestroyed(GameObject& obj) { provider_->OnObjectDestroyed(obj); }

}  // namespace platform
