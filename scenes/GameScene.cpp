/*
 * Turns the parsed content and settings into the objects of the two scenes. RegisterScenes hands
 * the world one callback per scene index, and a scene's objects are made when its callback runs.
 * The game scene is built in steps that share one context; the loading scene is put together
 * directly here.
 */
#include "scenes/GameScene.h"

#include "scenes/SceneBuilder.h"
#include "ui/GetDataFromeJson.h"
#include "ui/LoadingScene.h"

namespace paddock::scenes {

void BuildGameScene(World& world, const GameContent& content, const Settings& settings) {
  BuildContext ctx{world, content, settings};
  // Templates come before the tracks, whose mega horses are cloned from a template chosen by tag.
  BuildTemplates(ctx);
  BuildTracks(ctx);
  BuildMainScreen(ctx);
  BuildBoostPanels(ctx);
  BuildMegaHorsePanels(ctx);
  BuildInterfacePanels(ctx);
  BuildAdsObjects(ctx);
}

namespace {

// Loading screen sizes are in these portrait units: the 840 wide progress bar takes about 78% of
// the 1080 width.
constexpr Vector2 kReference{1080, 1920};

// The loading screen: the title over a meadow, the bar, the version. Its sound manager
// lives on into the game; the ad manager's object waits hidden until it is started.
void BuildLoadingScene(World& world, const GameContent& content, const Settings& settings) {
  GameObject* canvas = MakeRect(nullptr, "Canvas", Place::Fill());
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>()->referenceResolution = kReference;
  MakeImage(canvas, "Background", Place::Fill(), palette::kBar);
  MakeImage(canvas, "Meadow", Place::Bottom(760), Color{0.36f, 0.62f, 0.27f, 1});
  MakeImage(canvas, "Logo", Place::At({0.5f, 0.66f}, {}, {360, 360}), palette::kGold, "horseshoe")->raycastTarget =
      false;
  MakeText(canvas, "Title", Place::At({0.5f, 0.5f}, {}, {1000, 180}), "PADDOCK", 150, palette::kGold);
  MakeText(canvas, "Subtitle", Place::At({0.5f, 0.43f}, {}, {1000, 80}), "IDLE RACING STABLE", 52);
  MakeText(canvas, "Loading", Place::At({0.5f, 0.2f}, {}, {800, 70}), "LOADING...", 48);

  auto* loading = world.CreateObject("LoadingScene")->AddComponent<LoadingScene>();
  // The slider runs from 0 to progressBarMax, 100 by default, so its value is not a 0 to 1
  // fraction unless the content sets it so.
  loading->ProgressBar =
      MakeSlider(canvas, "ProgressBar", Place::At({0.5f, 0.15f}, {}, {840, 56}), 0, content.loading.progressBarMax);
  loading->Ver_txt = MakeText(canvas, "Ver_txt", Place::At({0.5f, 0}, {0, 60}, {600, 60}), "Ver. ", 36, palette::kText,
                              Text::Anchor::MiddleCenter);

  BuildAudioManager(world);

  GameObject* ads = world.CreateObject("Adsmanager");
  // Switched off before the ad manager is added, so the component joins an object that is already
  // inactive.
  ads->SetActive(false);
  AddAdManager(*ads, settings);
  auto* data = world.CreateObject("GetDataFromeJson")->AddComponent<GetDataFromeJson>();
  data->Adsmanager = ads;
  data->Android_UpdateLink = settings.Android_UpdateLink;
  data->Ios_UpdateLink = settings.Ios_UpdateLink;
}

}  // namespace

void RegisterScenes(World& world, const GameContent& content, const Settings& settings) {
  // Both callbacks hold references, not copies, so the settings must live as long as the content;
  // a temporary would dangle by the time a scene is built.
  world.RegisterScene(kLoadingScene, [&content, &settings](World& w) { BuildLoadingScene(w, content, settings); });
  world.RegisterScene(kGameScene, [&content, &settings](World& w) { BuildGameScene(w, content, settings); });
}

}  // namespace paddock::scenes
