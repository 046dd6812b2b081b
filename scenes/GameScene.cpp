#include "scenes/GameScene.h"

#include "scenes/SceneBuilder.h"

namespace paddock::scenes {

void BuildGameScene(World& world, const GameContent& content, const Settings& settings) {
  BuildContext ctx{world, content, settings};
  BuildTemplates(ctx);
  BuildTracks(ctx);
  BuildMainScreen(ctx);
  BuildBoostPanels(ctx);
  BuildMegaHorsePanels(ctx);
  BuildInterfacePanels(ctx);
  BuildAdsObjects(ctx);
}

namespace {
void BuildLoadingScene(World& world, const GameContent& content, const Settings& settings) {
  (void)content;
  (void)settings;
  // Until the loading screen exists, go straight on to the game.
  struct GoToGame : Component {
    void Start() override { world().LoadScene(kGameScene); }
  };
  world.CreateObject("Loading")->AddComponent<GoToGame>();
}
}  // namespace

void RegisterScenes(World& world, const GameContent& content, const Settings& settings) {
  world.RegisterScene(kLoadingScene, [&content, &settings](World& w) { BuildLoadingScene(w, content, settings); });
  world.RegisterScene(kGameScene, [&content, &settings](World& w) { BuildGameScene(w, content, settings); });
}

}  // namespace paddock::scenes
