// The ads SDK: when events arrive, on which thread, what an ad's state is, and the two
// providers behind it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Ads.h"
#include "platform/AdsScripted.h"
#include "platform/AdsSimulated.h"
#include "platform/UI.h"

namespace platform {
namespace {

// Checks the ads service from the caller's side, with a bare World in place of the game. Calls
// such as LoadAd and Show only start something: the answer is posted to the service and reaches
// the ad's handlers in a later World::Tick, so the tests act, check that nothing has happened yet,
// tick, and check again. The first group works with the scripted provider a world starts with. The
// second swaps in the simulated network through Use and also inspects the widgets it builds.
constexpr float kFrame = 1.0f / 60.0f;

class AdsSdkTest : public ::testing::Test {
 protected:
  World world;
  AdsService& ads = world.Service<AdsService>();
  // Initialised after `world` and `ads`, which it needs, so the order of these members matters. It
  // is bound once to the provider the world began with; tests that call Use work through the
  // reference Use returns.
  ScriptedAdsProvider& scripted = *ads.providerAs<ScriptedAdsProvider>();

  void Run(double seconds) {
    // Rounds to whole frames, since kFrame as a float is slightly more than 1/60: 1.4 seconds
    // divides to just under 84, and cutting off the fraction would run 83 frames.
    for (long i = std::lround(seconds / kFrame); i > 0; --i) world.Tick(kFrame);
  }
};

TEST_F(AdsSdkTest, AWorldStartsWithTheScriptedProviderAndItsAdsKeepTheirUnitAndPlace) {
  ASSERT_NE(ads.providerAs<ScriptedAdsProvider>(), nullptr);
  auto banner = ads.CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
  EXPECT_EQ(banner->adUnitId(), "unit-b");
  EXPECT_EQ(banner->format(), AdFormat::Banner);
  EXPECT_EQ(banner->size(), (AdSize{320, 50}));
  EXPECT_EQ(banner->position(), AdPosition::Bottom);
  EXPECT_EQ(banner->state(), Ad::State::New);
}

TEST_F(AdsSdkTest, AnswersArriveAfterTheCallThatCausedThemAndTheStateChangesWithTheEvent) {
  scripted.autoFill = true;
  auto video = ads.CreateRewarded("unit-r");
  int loaded = 0;
  bool loadedWhenHandled = false;
  video->OnAdLoaded.AddListener([&] {
    ++loaded;
    // Read inside the handler to prove that the state has already changed when the listeners run,
    // so a handler may call Show straight away.
    loadedWhenHandled = video->IsLoaded();
  });
  video->LoadAd(AdRequest::Builder().Build());
  EXPECT_EQ(loaded, 0) << "not inside LoadAd";
  EXPECT_FALSE(video->IsLoaded()) << "the state waits for the event";
  EXPECT_EQ(video->state(), Ad::State::Loading);
  world.Tick(kFrame);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(loadedWhenHandled);
}

TEST_F(AdsSdkTest, ShowingAnAdThatIsNotLoadedFailsLaterWithAMessage) {
  auto video = ads.CreateRewarded("unit-r");
  std::string message;
  video->OnAdFailedToShow.AddListener([&](const std::string& m) { message = m; });
  video->Show();
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(scripted.Count(ScriptedAdsProvider::Call::Show, AdFormat::Rewarded), 0) << "the provider never sees it";
  world.Tick(kFrame);
  EXPECT_FALSE(message.empty());
}

TEST_F(AdsSdkTest, AnAdIsShownOnce) {
  scripted.autoFill = true;
  scripted.showScript = ScriptedAdsProvider::ShowScript::Watch;
  auto video = ads.CreateRewarded("unit-r");
  int rewards = 0, failures = 0;
  video->OnUserEarnedReward.AddListener([&](const Reward&) { ++rewards; });
  video->OnAdFailedToShow.AddListener([&](const std::string&) { ++failures; });
  video->LoadAd({});
  world.Tick(kFrame);
  video->Show();
  world.Tick(kFrame);
  EXPECT_EQ(video->state(), Ad::State::Used);
  // The ad's single load was spent by the first Show, so this one ends in a failure and the reward
  // count stays at 1.
  video->Show();
  world.Tick(kFrame);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(failures, 1);
}

TEST_F(AdsSdkTest, EventsPostedFromAnotherThreadRunOnTheMainThread) {
  auto ad = ads.CreateInterstitial("unit-i");
  ad->LoadAd({});
  const auto mainThread = std::this_thread::get_id();
  std::thread::id handledOn;
  ad->OnAdLoaded.AddListener([&] { handledOn = std::this_thread::get_id(); });
  std::thread network([&] { ads.PostLoaded(ad); });
  // Joining first means the post is complete and `handledOn` can be read without a race. A default
  // thread id stands for no thread, so the check below says that no handler has run yet.
  network.join();
  EXPECT_EQ(handledOn, std::thread::id()) << "nothing ran on the network's thread";
  world.Tick(kFrame);
  EXPECT_EQ(handledOn, mainThread);
}

TEST_F(AdsSdkTest, AnswersForAnAdNobodyHoldsAreDroppedAndAHandlerMayLetGoOfItsAd) {
  auto kept = ads.CreateRewarded("unit-r");
  int closedRuns = 0;
  // This handler gives up the test's only handle while the ad is still delivering its close. The
  // second listener below runs only if the delivery itself keeps the ad alive until all its
  // handlers are done.
  kept->OnAdClosed.AddListener([&] {
    ++closedRuns;
    kept.reset();  // the ad manager replaces its video inside this handler
  });
  kept->OnAdClosed.AddListener([&] { ++closedRuns; });
  auto dropped = ads.CreateRewarded("unit-r");
  int droppedRuns = 0;
  dropped->OnAdLoaded.AddListener([&] { ++droppedRuns; });
  dropped->LoadAd({});
  ads.PostLoaded(dropped);
  // The answer is already queued when the last handle goes, so a queued event must not be enough
  // to get the handlers run.
  dropped.reset();
  ads.PostClosed(kept);
  world.Tick(kFrame);
  EXPECT_EQ(droppedRuns, 0);
  EXPECT_EQ(closedRuns, 2) << "every handler of the close ran, the ad held for the delivery";
}

TEST_F(AdsSdkTest, ADestroyedBannerHearsNothingMore) {
  auto banner = ads.CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
  int loaded = 0;
  banner->OnAdLoaded.AddListener([&] { ++loaded; });
  banner->LoadAd({});
  banner->Destroy();
  // The provider still finds a load to answer after Destroy. The zero below therefore comes from
  // the answer being dropped, and not because the test let go of the banner, which it still holds.
  EXPECT_TRUE(scripted.Fill(AdFormat::Banner));
  world.Tick(kFrame);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(scripted.Count(ScriptedAdsProvider::Call::Destroy, AdFormat::Banner), 1);
}

// --- the simulated network

class SimulatedAdsTest : public AdsSdkTest {
 protected:
  SimulatedAdsProvider& Use(SimulatedAdsConfig config) {
    auto provider = std::make_unique<SimulatedAdsProvider>(ads, config);
    // Taken before the move empties the pointer; the provider itself stays where it is, so the
    // reference holds until another provider is set.
    SimulatedAdsProvider& ref = *provider;
    ads.SetProvider(std::move(provider));
    return ref;
  }
  struct Tally {
    int loaded = 0, failed = 0, opened = 0, rewards = 0, closed = 0;
    std::string failure;
  };
  // The handlers keep a reference to the tally, so it must outlive the video; the tests declare it
  // first for that reason.
  std::shared_ptr<RewardedAd> Video(Tally& t) {
    auto v = ads.CreateRewarded("unit-r");
    v->OnAdLoaded.AddListener([&t] { ++t.loaded; });
    v->OnAdFailedToLoad.AddListener([&t](const std::string& m) {
      ++t.failed;
      t.failure = m;
    });
    v->OnAdOpening.AddListener([&t] { ++t.opened; });
    v->OnUserEarnedReward.AddListener([&t](const Reward&) { ++t.rewards; });
    v->OnAdClosed.AddListener([&t] { ++t.closed; });
    return v;
  }
  // Null when no overlay is up. The tests dereference the result at once, so call it only while a
  // full-screen ad is showing.
  Button* CloseButton(SimulatedAdsProvider& sim) {
    GameObject* close = sim.overlay() ? sim.overlay()->transform.Find("Close")->gameObject : nullptr;
    return close ? close->GetComponent<Button>() : nullptr;
  }
};

TEST_F(SimulatedAdsTest, ALoadIsAnsweredAfterTheLatencyFilledAtTheFillRate) {
  struct Case {
    double fillRate;
    int loaded, failed;
  };
  for (Case c : {Case{1, 1, 0}, Case{0, 0, 1}}) {
    SCOPED_TRACE(c.fillRate);
    Use({.fillRate = c.fillRate, .latencySeconds = 1.5});
    Tally t;
    auto v = Video(t);
    v->LoadAd({});
    // The two runs straddle the 1.5 second latency: 84 frames reach 1.4 seconds, and 12 more reach
    // 1.6.
    Run(1.4);
    EXPECT_EQ(t.loaded + t.failed, 0) << "still on its way";
    Run(0.2);
    EXPECT_EQ(t.loaded, c.loaded);
    EXPECT_EQ(t.failed, c.failed);
    if (c.failed) {
      EXPECT_EQ(t.failure, "No fill.");
    }
  }
}

TEST_F(SimulatedAdsTest, AboutTheFillRateOfLoadsAreFilled) {
  Use({.fillRate = 0.7, .latencySeconds = 0, .seed = 5});
  Tally t;
  std::vector<std::shared_ptr<RewardedAd>> videos;
  for (int i = 0; i < 400; ++i) videos.push_back(Video(t));
  for (auto& v : videos) v->LoadAd({});
  world.Tick(kFrame);
  EXPECT_EQ(t.loaded + t.failed, 400);
  // Of 400 loads 280 are expected, and 248 to 312 pass. The fixed seed makes the draw the same in
  // each run.
  EXPECT_NEAR(t.loaded / 400.0, 0.7, 0.08);
}

TEST_F(SimulatedAdsTest, ARewardedVideoCountsDownOnAnOverlayAndEarnsItsRewardAtTheEnd) {
  SimulatedAdsProvider& sim = Use({.fillRate = 1, .latencySeconds = 0, .rewardedVideoSeconds = 5});
  Tally t;
  auto v = Video(t);
  v->LoadAd({});
  world.Tick(kFrame);
  ASSERT_TRUE(v->IsLoaded());
  v->Show();
  world.Tick(kFrame);
  ASSERT_NE(sim.overlay(), nullptr);
  EXPECT_EQ(t.opened, 1);
  GameObject* countdown = sim.overlay()->transform.Find("Countdown")->gameObject;
  ASSERT_TRUE(countdown->activeInHierarchy());
  EXPECT_EQ(countdown->GetComponent<Text>()->text, "Reward in 5");
  auto* canvas = sim.overlay()->GetComponent<Canvas>();
  EXPECT_GT(canvas->sortingOrder, 0) << "drawn over the game's canvas";
  bool drawn = false;
  world.Service<UIService>().ForEachDrawable(
      [&](const UIDrawable& d) { drawn = drawn || d.graphic == countdown->GetComponent<Text>(); });
  EXPECT_TRUE(drawn) << "the renderer draws the countdown like any label";

  // The seconds shown are rounded up: with about half a second of the five left, the label still
  // reads 1. The 0.6 seconds that follow carry the count past its end.
  Run(4.5);
  EXPECT_EQ(t.rewards, 0);
  EXPECT_EQ(countdown->GetComponent<Text>()->text, "Reward in 1");
  Run(0.6);
  EXPECT_EQ(t.rewards, 1);
  EXPECT_FALSE(countdown->activeInHierarchy());
  EXPECT_TRUE(sim.overlay()->transform.Find("Earned")->gameObject->activeInHierarchy());
  EXPECT_EQ(t.closed, 0) << "the player closes it";

  ASSERT_TRUE(world.Service<UIService>().Click(*CloseButton(sim)));
  // The click only asks for the close; the event and the removal of the overlay are checked after
  // a tick.
  world.Tick(kFrame);
  EXPECT_EQ(t.closed, 1);
  EXPECT_EQ(sim.overlay(), nullptr);
  EXPECT_EQ(t.rewards, 1);
}

TEST_F(SimulatedAdsTest, ClosingAVideoBeforeItsEndEarnsNothing) {
  SimulatedAdsProvider& sim = Use({.fillRate = 1, .latencySeconds = 0, .rewardedVideoSeconds = 5});
  Tally t;
  auto v = Video(t);
  v->LoadAd({});
  world.Tick(kFrame);
  v->Show();
  Run(2);
  ASSERT_TRUE(world.Service<UIService>().Click(*CloseButton(sim)));
  // Two seconds were watched before the close, so this goes well past the five second mark, where
  // a countdown left running would have paid the reward.
  Run(5);
  EXPECT_EQ(t.closed, 1);
  EXPECT_EQ(t.rewards, 0);
}

TEST_F(SimulatedAdsTest, TheOverlayShieldsTheGameAndASecondShowFails) {
  SimulatedAdsProvider& sim = Use({.fillRate = 1, .latencySeconds = 0});
  GameObject* game = world.CreateObject("Canvas");
  game->AddComponent<RectTransform>();
  game->AddComponent<Canvas>();
  GameObject* b = world.CreateObject("Play", game);
  b->AddComponent<RectTransform>()->sizeDelta = {400, 400};
  b->AddComponent<Image>();
  int presses = 0;
  b->AddComponent<Button>()->onClick.AddListener([&] { ++presses; });

  Tally t1, t2;
  auto first = Video(t1);
  auto second = ads.CreateInterstitial("unit-i");
  std::string failure;
  second->OnAdFailedToShow.AddListener([&](const std::string& m) { failure = m; });
  first->LoadAd({});
  // Both ads are loaded before either is shown, so the second one's failure can only come from the
  // first still being on screen.
  second->LoadAd({});
  world.Tick(kFrame);
  first->Show();
  world.Tick(kFrame);
  second->Show();
  world.Tick(kFrame);
  EXPECT_FALSE(failure.empty());
  // This is the middle of the 1080 x 1920 world. ClickAt returns false because the overlay lies
  // over the game's button there.
  EXPECT_FALSE(world.Service<UIService>().ClickAt({540, 960}));
  EXPECT_EQ(presses, 0);
  ASSERT_NE(sim.overlay(), nullptr);
}

TEST_F(SimulatedAdsTest, ALoadedBannerIsAStripAtTheBottomUntilDestroyed) {
  SimulatedAdsProvider& sim = Use({.fillRate = 1, .latencySeconds = 0});
  auto banner = ads.CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
  banner->LoadAd({});
  EXPECT_EQ(sim.banner(), nullptr);
  world.Tick(kFrame);
  ASSERT_NE(sim.banner(), nullptr);
  world.Service<UIService>().Layout();
  Rect r = sim.banner()->transform.Find("Banner")->gameObject->GetComponent<RectTransform>()->ScreenRect();
  // 320 x 50 of a 360-wide phone screen, on the 1080 x 1920 world: three pixels each.
  EXPECT_NEAR(r.y, 0, 0.5);
  EXPECT_NEAR(r.height, 150, 0.5);
  EXPECT_NEAR(r.width, 960, 0.5);
  // Half of 1080: the 960 wide strip is centred, with 60 pixels free on each side.
  EXPECT_NEAR(r.center().x, 540, 0.5);
  banner->Destroy();
  // Checked without a tick, because Destroy removes the strip at once, unlike a load, which is
  // answered later.
  EXPECT_EQ(sim.banner(), nullptr);
}

TEST_F(SimulatedAdsTest, ABannerDestroyedWhileItLoadsNeverShows) {
  SimulatedAdsProvider& sim = Use({.fillRate = 1, .latencySeconds = 1});
  auto banner = ads.CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
  banner->LoadAd({});
  banner->Destroy();
  // Runs past the one second latency, when the answer to the abandoned load would have come in.
  Run(2);
  EXPECT_EQ(sim.banner(), nullptr);
}

TEST_F(SimulatedAdsTest, ItsWidgetsSurviveASceneLoadAndGoWithTheProvider) {
  SimulatedAdsProvider& sim = Use({.fillRate = 1, .latencySeconds = 0});
  // The scene builds nothing, so a banner found after the load can only have been carried over.
  world.RegisterScene(1, [](World&) {});
  auto banner = ads.CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
  banner->LoadAd({});
  world.Tick(kFrame);
  world.LoadScene(1);
  world.Tick(kFrame);
  ASSERT_NE(sim.banner(), nullptr);
  ads.SetProvider(nullptr);
  // Destroyed objects leave the world at the end of a frame, so the strip is looked up after a
  // tick. The lookup goes by name, as `sim` must not be used once its provider has been replaced.
  world.Tick(kFrame);
  EXPECT_EQ(world.Find("AdBanner"), nullptr);
  EXPECT_NE(ads.providerAs<ScriptedAdsProvider>(), nullptr) << "back to the scripted one";
}

}  // namespace
}  // namespace platform
