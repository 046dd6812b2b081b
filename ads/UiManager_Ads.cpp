// The watch-video buttons of the offer panels, bound in the scene each with its reward key.
#include "ads/AdmobManger.h"
#include "ui/UiManager.h"

namespace paddock {

void UiManager::ShowRewardedVideo(const std::string& key) {
  if (AdmobManger::inst) AdmobManger::inst->ShowRewarded(key);
}

// No interstitial is shown during play.
void UiManager::ShowInterstitial() {}

}  // namespace paddock
