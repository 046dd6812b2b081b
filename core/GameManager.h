// The game-wide state: the tracks and the one shown now, the player's stored values, the
// one-minute double earning, the investment offer. It opens the game scene, keeps the
// player-level display in step, shows the floating coin labels and writes the quit stamp.
#pragma once

#include <vector>

#include "core/Engine.h"
#include "core/PrefKeys.h"

namespace paddock {

class MapManagment;

class GameManager : public Component {
 public:
  GameManager();

  static inline GameManager* inst = nullptr;
  // Scheduled-call names of this component.
  static constexpr const char* kActiveOffer = "ActiveOffer";
  static constexpr const char* kGanaretBonusCoin = "GanaretBonusCoin";

  std::vector<MapManagment*> AllMapList;
  MapManagment* CurrantMap = nullptr;
  std::vector<int32_t> MapTargetLevelList;
  std::vector<double> RatingValues_;
  ParticleSystem* Coins_PS = nullptr;
  ParticleSystem* DoubleCoinsEarning_PS = nullptr;
  float DoubleEarningTime = 0;
  GameObject* EarningCoins_prefab = nullptr;
  int32_t Investment = 0;

  static CoinsPref TotalCoins() { return keys::TotalCoins(); }
  static IntPref LevelNo() { return keys::LevelNo(); }
  static IntPref TargetLevelNo() { return keys::TargetLevelNo(); }
  static FloatPref LevelPrograss() { return keys::LevelPrograss(); }
  static IntPref LevelPrograssValue() { return keys::LevelPrograssValue(); }
  static IntPref GameTutorial() { return keys::GameTutorial(); }
  static IntPref GiftBoxCounter() { return keys::GiftBoxCounter(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  void MainLevelPrograssUp(float prograss);
  void EarningCoinsShow(Vector3 pos, int32_t Coins);
  Vector3 worldToUISpace(const Canvas& parentCanvas, Vector3 worldPos) const;
  void DoubleEarning_1Min();
  void ActiveOffer();
  int32_t Bonus() const;
  void GanaretBonusCoin();
};

}  // namespace paddock
