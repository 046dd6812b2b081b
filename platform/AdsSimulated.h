// The ads provider the game ships with: a simulated network. A load is answered after a
// fixed latency, filled with a fixed chance (its own seeded generator, so the game's random
// numbers are the same with or without ads). A shown ad is a full-screen overlay of interface
// widgets over everything else: a rewarded video counts down and earns its reward when the
// count ends; its close control works at any time, and closing before the end earns nothing.
// A loaded banner is a strip at the bottom of the screen until it is destroyed.
//
// The widgets live on their own canvases, kept across scene loads, drawn and pressed like
// the game's own:
//   "AdOverlay"  (canvas above everything)  "Backdrop", "AdTitle", "Countdown", "Earned", "Close"
//   "AdBanner"   (canvas under the overlay) "Banner" with its "Label"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Random.h"

namespace platform {

class Button;
class Text;

struct SimulatedAdsConfig {
  double fillRate = 0.9;            // chance that a load is filled, 0..1
  double latencySeconds = 1.5;      // from a load to its answer
  double rewardedVideoSeconds = 5;  // length of a rewarded video
  uint64_t seed = 1;
  Reward reward{"coins", 10};  // what every rewarded video pays, as the network reports it
};

class SimulatedAdsProvider final : public AdsProvider {
 public:
  static constexpr int kOverlaySortingOrder = 1000;
  static constexpr int kBannerSortingOrder = 900;
  // The screen as the banner's size is given: device-independent pixels of a phone.
  static constexpr float kBannerReferenceWidth = 360;
  static constexpr float kBannerReferenceHeight = 640;

  SimulatedAdsProvider(AdsService& service, SimulatedAdsConfig config);

  void Load(const std::shared_ptr<Ad>& ad) override;
  void Show(const std::shared_ptr<Ad>& ad) override;
  void Destroy(Ad& ad) override;
  void Step(float dt) override;
  void OnObjectDestroyed(GameObject& obj) override;
  void Retire() override;

  const SimulatedAdsConfig& config() const { return config_; }
  // The overlay while an ad shows, else null.
  GameObject* overlay() const;
  GameObject* banner() const;
  // Seconds left of the rewarded video on screen; 0 once earned or when none shows.
  float remaining() const { return remaining_; }
  // What the close control does.
  void CloseShown();

 private:
  struct PendingLoad {
    AdRef ad;
    AdFormat format;
    double due;
  };
  void BuildOverlay();
  void BuildBanner();
  void RefreshCountdown();
  void HideOverlay();

  AdsService& service_;
  SimulatedAdsConfig config_;
  Rng rng_;
  double now_ = 0;
  std::vector<PendingLoad> loads_;

  AdRef showing_;
  AdFormat showingFormat_ = AdFormat::Interstitial;
  float remaining_ = 0;
  bool earned_ = false;

  GameObject* overlay_ = nullptr;
  Text* title_ = nullptr;
  Text* countdown_ = nullptr;
  Text* earnedText_ = nullptr;
  Button* close_ = nullptr;

  GameObject* banner_ = nullptr;
  AdRef bannerAd_;
};

}  // namespace platform
