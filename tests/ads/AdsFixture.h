// The small game with its ad manager on the scripted network.
#pragma once

#include <string>

#include "ads/AdmobManger.h"
#include "platform/AdsScripted.h"
#include "support/GameFixture.h"

namespace paddock::test {

class AdsFixture : public GameFixture {
 protected:
  using Call = ScriptedAdsProvider::Call;

  void SetUp() override {
    settings.BannerID = "test-banner";
    settings.IntertitialID = "test-interstitial";
    settings.RewardVideoID = "test-rewarded";
    keys::PrivacyAccepted() = "Yes";
  }

  ScriptedAdsProvider& net() { return *world->Service<AdsService>().providerAs<ScriptedAdsProvider>(); }
  AdmobManger& am() { return *AdmobManger::inst; }
  int Loads(AdFormat f) { return net().Count(Call::Load, f); }
  int Shows(AdFormat f) { return net().Count(Call::Show, f); }

  // A video comes in from the network.
  void LoadVideo() {
    ASSERT_TRUE(net().Fill(AdFormat::Rewarded)) << "no video was asked for";
    Run(kFrame);
    ASSERT_TRUE(am().rewardedAd->IsLoaded());
  }
  // The player asks for a video with `key`, watches it to the end and closes it; everything
  // the network says arrives in one frame.
  void Watch(const std::string& key) {
    LoadVideo();
    ui().ShowRewardedVideo(key);
    net().Open();
    net().EarnReward();
    net().Close();
    Run(kFrame);
  }
};

}  // namespace paddock::test
