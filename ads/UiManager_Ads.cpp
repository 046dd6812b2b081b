// The watch-video buttons of the offer panels.
#include "ui/UiManager.h"

namespace paddock {

void UiManager::ShowRewardedVideo(const std::string&) {}

// No interstitial is shown during play.
void UiManager::ShowInterstitial() {}

}  // namespace paddock
