// One track: its spawn point, course, data and camera rig. It puts horses on the track (the
// first one, one per target level, temporary ones, claimed mega horses), rebuilds them from
// the snapshot when it starts in a later run, and saves the snapshot whenever the
// application pauses, changes focus or quits, and when the track is disabled.
#pragma once

#include <string>
#include <vector>

#include "core/Engine.h"
#include "platform/SharedList.h"
#include "tracks/MapData.h"

namespace paddock {

class HoresController;

class MapManagment : public Component {
 public:
  MapManagment();

  GameObject* SpawnPos = nullptr;
  std::vector<GameObject*> Targets;
  MapData mapData;
  GameObject* Camera = nullptr;  // the track's camera rig

  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;
  void OnDisable() override;

  void GanaretHores();
  void GanaretHores(float Delay);
  void GanaretTempHores();
  void GanaretTempHores(float Delay);
  void GanaretMegaHores(int32_t no);
  HoresController* GanaretHores(Vector3 pos, Vector3 Targetpos, Vector3 rot, int32_t currntTargetIndex,
                                const std::string& tag);

  // One track level-up, coins deducted; the caller has checked the coins.
  void LevelUp();

  // Tags the finish line and the snapshot know.
  static constexpr const char* kHoresTag = "Hores";
  static constexpr const char* kBigHorseTag = "Big_horse";
  static constexpr const char* kFastHorseTag = "Fast_horse";
  static constexpr const char* kBlackHorseTag = "Black_horse";

 private:
  HoresController* Spawn(const GameObject& templ, bool temp);
  void Save();
  // The course as one list every horse of the track reads; made again when Targets changed.
  const SharedList<GameObject*>& Course();
  SharedList<GameObject*> course_;
};

}  // namespace paddock
