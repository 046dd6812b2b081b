// What the builders of the game scene share while they put the scene together. The world is
// built in this order: templates, tracks, game manager, canvas and main screen, then each
// feature's panels; every builder finds what it needs here.
#pragma once

#include <vector>

#include "core/GameManager.h"
#include "scenes/Content.h"
#include "scenes/Widgets.h"
#include "tracks/MapManagment.h"
#include "tracks/PrefabsManager.h"
#include "ui/AudioManager.h"
#include "ui/UiManager.h"

namespace paddock::scenes {

struct BuildContext {
  BuildContext(World& w, const GameContent& c, const Settings& s) : world(w), content(c), settings(s) {}
  World& world;
  const GameContent& content;
  const Settings& settings;
  PrefabsManager* prefabs = nullptr;
  GameManager* gameManager = nullptr;
  UiManager* ui = nullptr;
  GameObject* canvas = nullptr;  // the object named "Canvas"
  std::vector<MapManagment*> tracks;
};

// Horse templates and the bonus coin (hidden roots, cloned at run time).
void BuildTemplates(BuildContext& ctx);
// Every track of the row, hidden; the game manager shows the owned ones when it starts.
void BuildTracks(BuildContext& ctx);
// The canvas, the main screen and the UiManager.
void BuildMainScreen(BuildContext& ctx);
// The panels of each feature.
void BuildBoostPanels(BuildContext& ctx);
void BuildMegaHorsePanels(BuildContext& ctx);
void BuildInterfacePanels(BuildContext& ctx);
void BuildAdsObjects(BuildContext& ctx);
// The sound manager with the game's sounds; both scenes make one, the second removes itself.
AudioManager* BuildAudioManager(World& world);
// Puts the ad manager on `holder` (the loading scene keeps it hidden until it starts ads).
void AddAdManager(GameObject& holder, const Settings& settings);

}  // namespace paddock::scenes
