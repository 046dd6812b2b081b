// The advertising SDK as the game sees it: banner, interstitial and rewarded ad objects made
// for an ad unit, loaded with a request, shown, destroyed, and the events they raise.
//
// Events always reach the game on the main thread, and never inside the call that caused
// them: a provider answers through the Post* calls of AdsService, which may be made from any
// thread; the service hands the answers to the ads in its late step of the next frame (or of
// this one, when posted before it). An ad's state changes when its event is delivered, so
// IsLoaded() turns true in the same moment as the loaded handlers run.
//
// The game holds its ads by shared pointer. When nobody holds an ad any more, whatever was
// still coming for it is dropped, and a handler may drop the ad it is running for.
//
// Who answers is the provider: the simulated network (platform/AdsSimulated.h) in the game,
// the scripted one (platform/AdsScripted.h) in tests, which is also what a world starts with.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UIWidgets.h"
#include "platform/World.h"

namespace platform {

template <class... Args>
using AdEvent = UIEvent<Args...>;

// What a load asks for. The game asks with no targeting and no extras.
struct AdRequest {
  class Builder {
   public:
    AdRequest Build() const { return {}; }
  };
};

struct Reward {
  std::string Type;
  double Amount = 0;
};

// Device-independent pixels.
struct AdSize {
  int width = 320;
  int height = 50;
  static constexpr AdSize Banner() { return {320, 50}; }
  constexpr bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };
enum class AdFormat { Banner, Interstitial, Rewarded };

std::string_view AdFormatName(AdFormat format);

class AdsService;
class AdsProvider;

class Ad : public std::enable_shared_from_this<Ad> {
 public:
  enum class State {
    New,
    Loading,
    Loaded,
    Failed,   // the last load failed; a new load may follow
    Showing,  // asked to show, or on screen
    Used,     // shown and closed, or failed to show: an ad is shown once
    Destroyed
  };

  virtual ~Ad() = default;
  Ad(const Ad&) = delete;
  Ad& operator=(const Ad&) = delete;

  AdEvent<> OnAdLoaded;
  AdEvent<const std::string&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;

  AdFormat format() const { return format_; }
  const std::string& adUnitId() const { return adUnitId_; }
  State state() const { return state_; }
  bool IsLoaded() const { return state_ == State::Loaded; }
  void LoadAd(const AdRequest& request);

 protected:
  struct Link;
  Ad(std::shared_ptr<Link> link, AdFormat format, std::string adUnitId);
  void ShowAd();
  void DestroyAd();

 private:
  friend class AdsService;
  std::shared_ptr<Link> link_;
  AdFormat format_;
  std::string adUnitId_;
  State state_ = State::New;
};

class InterstitialAd final : public Ad {
 public:
  AdEvent<const std::string&> OnAdFailedToShow;
  // Shows a loaded interstitial; one that is not loaded fails to show.
  void Show() { ShowAd(); }
  void Destroy() { DestroyAd(); }

 private:
  friend class AdsService;
  using Ad::Ad;
};

class RewardedAd final : public Ad {
 public:
  AdEvent<const std::string&> OnAdFailedToShow;
  AdEvent<const Reward&> OnUserEarnedReward;
  // Shows a loaded video; one that is not loaded fails to show.
  void Show() { ShowAd(); }
  void Destroy() { DestroyAd(); }

 private:
  friend class AdsService;
  using Ad::Ad;
};

// A banner shows itself where it was placed as soon as it has loaded.
class BannerView final : public Ad {
 public:
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  // Takes the banner off the screen for good.
  void Destroy() { DestroyAd(); }

 private:
  friend class AdsService;
  BannerView(std::shared_ptr<Link> link, std::string adUnitId, AdSize size, AdPosition position)
      : Ad(std::move(link), AdFormat::Banner, std::move(adUnitId)), size_(size), position_(position) {}
  AdSize size_;
  AdPosition position_;
};

using AdRef = std::weak_ptr<Ad>;

// The network behind the ads. Each call returns at once; the answer comes later through
// the service's Post* calls.
class AdsProvider {
 public:
  virtual ~AdsProvider() = default;
  // Answer with PostLoaded or PostFailedToLoad.
  virtual void Load(const std::shared_ptr<Ad>& ad) = 0;
  // The ad is loaded. Answer with PostOpening, then PostUserEarnedReward (rewarded only,
  // when earned) and PostClosed; or with PostFailedToShow.
  virtual void Show(const std::shared_ptr<Ad>& ad) = 0;
  // A banner leaves the screen; nothing more is answered for the ad.
  virtual void Destroy(Ad& /*ad*/) {}
  virtual void Step(float /*dt*/) {}
  virtual void OnObjectDestroyed(GameObject& /*obj*/) {}
  // It is about to be replaced: whatever it put in the world must go now.
  virtual void Retire() {}
};

class AdsService : public EngineService {
 public:
  explicit AdsService(World& world);
  ~AdsService() override;

  std::shared_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position);
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId);
  std::shared_ptr<RewardedAd> CreateRewarded(std::string adUnitId);

  AdsProvider& provider() { return *provider_; }
  // The provider when it is one of T; null otherwise.
  template <class T>
  T* providerAs() {
    return dynamic_cast<T*>(provider_.get());
  }
  // Swaps the provider. Answers still queued are delivered; the old provider's loads and
  // shows in progress are forgotten.
  void SetProvider(std::unique_ptr<AdsProvider> provider);

  // Answers of the provider; callable from any thread.
  void PostLoaded(const AdRef& ad);
  void PostFailedToLoad(const AdRef& ad, std::string message);
  void PostOpening(const AdRef& ad);
  void PostClosed(const AdRef& ad);
  void PostFailedToShow(const AdRef& ad, std::string message);
  void PostUserEarnedReward(const AdRef& ad, Reward reward);

  // Hands the queued answers to their ads; the late step runs it. Answers posted while it
  // runs wait for the next call.
  void Deliver();
  size_t queuedCount() const;

  void LateStep(float dt) override;
  void OnObjectDestroyed(GameObject& obj) override;

  World& world() { return world_; }

 private:
  friend class Ad;
  enum class Kind { Loaded, FailedToLoad, Opening, Closed, FailedToShow, Reward };
  struct Answer {
    AdRef ad;
    Kind kind;
    std::string message;
    Reward reward;
  };
  void Post(Answer answer);
  void Hand(Ad& ad, const Answer& answer);
  void Load(Ad& ad);
  void Show(Ad& ad);
  void Destroy(Ad& ad);

  World& world_;
  std::shared_ptr<Ad::Link> link_;
  std::unique_ptr<AdsProvider> provider_;
  mutable std::mutex mutex_;
  std::vector<Answer> queue_;
};

}  // namespace platform
