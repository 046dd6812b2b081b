// The automatic player and the videos: greedy watches what it is offered to the end, idle
// only closes the panel.
#include "ads/AdsFixture.h"
#include "app/lib/AutoPlayer.h"
#include "platform/AdsSimulated.h"

namespace paddock::test {
namespace {

class AutoPlayerAdsTest : public AdsFixture {
 protected:
  // The game on the simulated network, as a run plays it, with an offer open.
  void StartOffering(app::Policy policy) {
    settings.fillRate = 1;
    settings.latencySeconds = 0.5;
    settings.rewardedVideoSeconds = 5;
    world = std::make_unique<World>(WorldConfig{.seed = 1});
    scenes::UseSimulatedAds(*world, settings, 1);
    scenes::BuildGameScene(*world, content, settings);
    world->Tick(kFrame);
    gm().CancelInvoke();  // no other offers meanwhile
    Run(1);               // the video is in
    world->CreateObject("AutoPlayer")->AddComponent<app::AutoPlayer>(policy);
    gm().Investment = 300;
    ui().Investment_pnl->SetActive(true);
  }
  SimulatedAdsProvider& sim() { return *world->Service<AdsService>().providerAs<SimulatedAdsProvider>(); }
};

TEST_F(AutoPlayerAdsTest, GreedyWatchesTheVideoToItsEndThenClosesIt) {
  StartOffering(app::Policy::Greedy);
  const int64_t coins = GameManager::TotalCoins();
  Run(1);
  ASSERT_NE(sim().overlay(), nullptr) << "it asked for the video";
  Run(3.5);
  EXPECT_NE(sim().overlay(), nullptr) << "and sat through the count";
  Run(2);
  EXPECT_EQ(sim().overlay(), nullptr) << "then closed it";
  EXPECT_EQ(am().videosShown, 1);
  EXPECT_EQ(am().rewardsGranted[AdmobManger::kInvestment], 1);
  EXPECT_FALSE(ui().Investment_pnl->activeSelf());
  EXPECT_GE(GameManager::TotalCoins() - coins, 300);
}

TEST_F(AutoPlayerAdsTest, IdleClosesTheOfferWithoutAVideo) {
  StartOffering(app::Policy::Idle);
  Run(3);
  EXPECT_FALSE(ui().Investment_pnl->activeSelf());
  EXPECT_EQ(am().videosShown, 0);
  EXPECT_EQ(sim().overlay(), nullptr);
}

}  // namespace
}  // namespace paddock::test
