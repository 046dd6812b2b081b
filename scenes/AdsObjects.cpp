// The ad manager's object and the ads network of a run.
#include "ads/AdmobManger.h"
#include "platform/AdsSimulated.h"
#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

void AddAdManager(GameObject& holder, const Settings& settings) {
  // The unit identifiers are fixed by the first manager of the run.
  if (!AdmobManger::inst) {
    AdmobManger::BannerID = settings.BannerID;
    AdmobManger::IntertitialID = settings.IntertitialID;
    AdmobManger::RewardVideoID = settings.RewardVideoID;
  }
  holder.AddComponent<AdmobManger>();
}

void BuildAdsObjects(BuildContext& ctx) {
  // The loading scene starts the manager; a game scene opened without it (tests, a run
  // that skips the loading screen) makes its own, kept across scenes like that one.
  if (AdmobManger::inst) return;
  AddAdManager(*ctx.world.CreateObject("Adsmanager"), ctx.settings);
}

void UseSimulatedAds(World& world, const Settings& settings, uint64_t seed) {
  AdsService& ads = world.Service<AdsService>();
  ads.SetProvider(std::make_unique<SimulatedAdsProvider>(
      ads, SimulatedAdsConfig{.fillRate = settings.fillRate,
                              .latencySeconds = settings.latencySeconds,
                              .rewardedVideoSeconds = settings.rewardedVideoSeconds,
                              .seed = seed}));
}

}  // namespace paddock::scenes
