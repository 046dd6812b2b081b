#include "scenes/GameScene.h"

namespace paddock::scenes {

namespace {
void BuildLoadingScene(platform::World& world) { world.CreateObject("LoadingCanvas"); }
void BuildGameScene(platform::World& world) { world.CreateObject("Canvas"); }
}  // namespace

void RegisterScenes(platform::World& world) {
  world.RegisterScene(kLoadingScene, BuildLoadingScene);
  world.RegisterScene(kGameScene, BuildGameScene);
}

}  // namespace paddock::scenes
