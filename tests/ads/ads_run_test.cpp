// Runs of the shipped content with the simulated network and the automatic players.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/AdmobManger.h"
#include "app/lib/Report.h"
#include "app/lib/Session.h"
#include "platform/AdsSimulated.h"
#include "scenes/GameScene.h"

namespace paddock::test {
namespace {

// Plays the shipped content through a real app::Session and judges the ads from what the run
// leaves behind. Two tests take a whole run through Play, which steps a session with a fixed seed
// and a given automatic player, then parses the report while that session still exists. The scene
// test drives its own session instead, so that it can look at live objects on both sides of the
// scene change.
nlohmann::json Play(const std::string& policy, double seconds) {
  app::SessionConfig config;
  config.seed = 7;
  config.contentDir = std::string(PADDOCK_SOURCE_DIR) + "/content";
  config.autoplay = policy;
  app::Session session(config);
  session.RunFor(seconds, 1.0f / 60.0f);
  return nlohmann::json::parse(app::RunReport(seconds).Json());
}

TEST(AdsRunTest, TheLoadingSceneStartsTheOneManagerAndTheGameSceneKeepsIt) {
  app::SessionConfig config;
  config.contentDir = std::string(PADDOCK_SOURCE_DIR) + "/content";
  app::Session session(config);
  platform::World& world = session.world();
  ASSERT_EQ(world.activeScene(), scenes::kLoadingScene);
  session.RunFor(5, 1.0f / 60.0f);
  ASSERT_EQ(world.activeScene(), scenes::kGameScene);
  int managers = 0;
  for (const auto& obj : world.objects())
    if (obj->GetComponent<AdmobManger>()) ++managers;
  EXPECT_EQ(managers, 1);
  ASSERT_NE(AdmobManger::inst, nullptr);
  EXPECT_EQ(AdmobManger::inst->gameObject()->name, "Adsmanager");
  EXPECT_EQ(AdmobManger::RewardVideoID, session.settings().RewardVideoID);
  auto* sim = world.Service<platform::AdsService>().providerAs<platform::SimulatedAdsProvider>();
  ASSERT_NE(sim, nullptr) << "a run plays on the simulated network";
  EXPECT_NE(sim->banner(), nullptr) << "the banner came in within the first seconds";
}

TEST(AdsRunTest, AGreedyHalfHourWatchesSeveralVideosForSeveralRewards) {
  // `auto` copies the "ads" part out of the temporary report, so it stays valid after this line.
  const auto ads = Play("greedy", 1800)["ads"];
  EXPECT_GE(ads["shown"].get<int>(), 5) << ads.dump();
  // `rewards` maps each reward key to its count, so its size is the number of different rewards,
  // not of grants; the loop below adds up the grants.
  EXPECT_GE(ads["rewards"].size(), 3u) << ads.dump();
  int rewards = 0;
  for (const auto& [key, count] : ads["rewards"].items()) rewards += count.get<int>();
  EXPECT_LE(rewards, ads["shown"].get<int>()) << "one reward at most for each video";
}

TEST(AdsRunTest, AnIdlePlayerWatchesNothing) {
  const auto ads = Play("idle", 300)["ads"];
  EXPECT_EQ(ads["shown"].get<int>(), 0);
  EXPECT_TRUE(ads["rewards"].empty());
}

}  // namespace
}  // namespace paddock::test
