/*
 * Covers the loading scene that leads into the game, and the web pages the interface opens. The
 * loading tests build a world of their own and tick it, watching the active scene, the log and the
 * stored update links. Whether the start-up work has been done is kept in a static flag that
 * outlives a world, so the fixture clears it around each test. The link tests run the game itself
 * and compare the addresses recorded by the device with those expected from the settings or the
 * store.
 */
#include "platform/Device.h"
#include "platform/UI.h"
#include "scenes/Widgets.h"
#include "support/GameFixture.h"
#include "ui/AudioManager.h"
#include "ui/GetDataFromeJson.h"
#include "ui/LoadingScene.h"

namespace paddock::test {
namespace {

class LoadingTest : public GameFixture {
 protected:
  void SetUp() override {
    // The game is not started here, since each test needs to choose its own world and seed.
    GetDataFromeJson::DataAlredyGet = false;
    settings.Android_UpdateLink = "https://store.example.com/update";
    settings.Ios_UpdateLink = "https://apps.example.com/update";
  }
  void TearDown() override {
    GameFixture::TearDown();
    GetDataFromeJson::DataAlredyGet = false;
  }
  // Scenes have to be registered with the new world before one can be loaded by its number.
  void OpenLoadingScene(uint64_t seed) {
    world = std::make_unique<World>(WorldConfig{.seed = seed});
    scenes::RegisterScenes(*world, content, settings);
    world->LoadSceneNow(scenes::kLoadingScene);
  }
};

TEST_F(LoadingTest, GivesWayToTheGameOnItsFirstTick) {
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    // Set back for each seed, because the previous round left it true and the log would then read
    // True.
    GetDataFromeJson::DataAlredyGet = false;
    LogCapture log;
    OpenLoadingScene(seed);
    world->Tick(kFrame);
    EXPECT_EQ(world->activeScene(), scenes::kGameScene);
    EXPECT_TRUE(log.Contains("DataAlredyGet = False"));
    ASSERT_NE(UiManager::inst, nullptr);
    // The loading scene's sound manager plays on; the game's own removed itself.
    Run(kFrame);
    ASSERT_NE(AudioManager::Inst, nullptr);
    EXPECT_EQ(AudioManager::Inst->gameObject()->name, "AudioManager");
    // The static pointer names only one manager, so a second one left in the world can be found
    // only by counting the objects.
    int managers = 0;
    for (auto& obj : world->objects())
      if (obj->GetComponent<AudioManager>()) ++managers;
    EXPECT_EQ(managers, 1);
    // Ends this world before the next round replaces it.
    world->Quit();
  }
}

TEST_F(LoadingTest, StartsOnceAndStoresTheUpdateLinks) {
  OpenLoadingScene(1);
  world->Tick(kFrame);
  EXPECT_EQ(store.GetString("Android_UpdateLink"), "https://store.example.com/update");
  EXPECT_EQ(store.GetString("Ios_UpdateLink"), "https://apps.example.com/update");
  EXPECT_TRUE(GetDataFromeJson::DataAlredyGet);
  world->Quit();

  // A second loading scene in the same run leaves the ad manager and the links alone.
  store.SetString("Android_UpdateLink", "kept");
  LogCapture log;
  OpenLoadingScene(2);
  world->Tick(kFrame);
  EXPECT_TRUE(log.Contains("DataAlredyGet = True"));
  EXPECT_EQ(store.GetString("Android_UpdateLink"), "kept");
  EXPECT_EQ(world->activeScene(), scenes::kGameScene);
}

// Without the ad manager started the bar keeps ticking: 10 to 19 a tick, 1 or 2 s apart.
TEST_F(LoadingTest, BarRisesByTenToNineteenOnTicksOneOrTwoSecondsApart) {
  world = std::make_unique<World>(WorldConfig{.seed = 7});
  GameObject* canvas = scenes::MakeRect(nullptr, "Canvas", scenes::Place::Fill());
  canvas->AddComponent<Canvas>();
  auto* loading = world->CreateObject("Loading")->AddComponent<LoadingScene>();
  // The range is far wider than the run can fill: at least a second apart and at most 19 each, the
  // ticks of 20 seconds stay well below 1000. The end of the bar therefore never shortens a step.
  loading->ProgressBar = scenes::MakeSlider(canvas, "ProgressBar", scenes::Place::Fill(), 0, 1000);
  loading->Ver_txt = scenes::MakeText(canvas, "Ver_txt", scenes::Place::Fill(), "");
  float last = 0;
  double lastTick = -1;
  int ticks = 0;
  for (int frame = 0; frame < 60 * 20; ++frame) {
    world->Tick(kFrame);
    const float v = loading->ProgressBar->value();
    // A tick is recognised by the bar having moved; frames without one are skipped.
    if (v == last) continue;
    ++ticks;
    EXPECT_GE(v - last, 10);
    EXPECT_LE(v - last, 19);
    // The first tick has no earlier one to measure from.
    if (lastTick >= 0) {
      const double gap = world->time() - lastTick;
      // Ticks are seen only at whole frames, so the gap may be off by about a frame.
      EXPECT_TRUE(std::abs(gap - 1) < 0.02 || std::abs(gap - 2) < 0.02) << gap;
    }
    last = v;
    lastTick = world->time();
  }
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(loading->Ver_txt->text, "Ver. " + world->application().version);
  // The widgets were placed in a bare world, so no scene was ever loaded, and the bar alone does
  // not load one.
  EXPECT_EQ(world->activeScene(), -1);
}

class LinksTest : public GameFixture {
 protected:
  void SetUp() override {
    settings.storeHost = "https://store.example.com";
    settings.appStoreHost = "itms-apps://apps.example.com";
    settings.appStoreNumber = "42";
    settings.privacyUrl = "https://paddock.example.com/privacy";
    settings.termsUrl = "https://paddock.example.com/terms";
    // The default device is shared between tests and would still list addresses opened earlier.
    DefaultDevice().Clear();
    StartGame();
  }
  const std::vector<std::string>& opened() { return DefaultDevice().openedUrls; }
};

TEST_F(LinksTest, RatingOpensTheStoreOfThePlatform) {
  // The platform is changed between presses of the same button, so it has to be looked up at each
  // press rather than once at the start.
  world->application().platform = "Android";
  ui().RateUS_btn_press();
  world->application().platform = "IPhonePlayer";
  ui().RateUS_btn_press();
  EXPECT_EQ(opened(), (std::vector<std::string>{
                          "https://store.example.com/store/apps/details?id=" + world->application().identifier,
                          "itms-apps://apps.example.com/app/id42"}));
}

TEST_F(LinksTest, PrivacyTermsAndUpdateOpenTheirPages) {
  // The update links come from the store, where the loading scene puts them, while the privacy and
  // terms pages come from the settings.
  store.SetString("Android_UpdateLink", "https://store.example.com/new");
  store.SetString("Ios_UpdateLink", "https://apps.example.com/new");
  ui().Privacy_btn_press();
  ui().TOs_btn_press();
  world->application().platform = "Android";
  ui().UpdateGame();
  world->application().platform = "IPhonePlayer";
  ui().UpdateGame();
  EXPECT_EQ(opened(),
            (std::vector<std::string>{"https://paddock.example.com/privacy", "https://paddock.example.com/terms",
                                      "https://store.example.com/new", "https://apps.example.com/new"}));
}

TEST_F(LinksTest, UpdateWithNoStoredLinkOpensNothing) {
  LogCapture log;
  // No loading scene has run here, so the store holds no link; the request is logged as refused
  // once and reaches no page.
  ui().UpdateGame();
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(log.CountContaining("refused"), 1u);
}

}  // namespace
}  // namespace paddock::test
