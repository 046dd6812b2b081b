/*
 * Puts horses on one track, carries them across runs and applies a level-up to the track's stored
 * numbers. On start the stored count decides how many horses come back; the snapshot only says
 * where each stands. New horses go through one private helper and restored ones through the
 * overload that takes a position; both configure the clone, activate it and add it to the list
 * that saving reads. The helper leaves the stored count alone, so code that adds a regular horse
 * beyond the first raises it itself.
 */
#include "tracks/MapManagment.h"

#include "core/GameManager.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "race/HoresController.h"
#include "tracks/PrefabsManager.h"
#include "tracks/SaveDataOnPause.h"
#include "ui/UiManager.h"

namespace paddock {

namespace {
// The delayed overloads pass these names to Invoke, so the texts must match the ones bound in the
// constructor.
const CallName kGanaretHores("GanaretHores");
const CallName kGanaretTempHores("GanaretTempHores");
}  // namespace

MapManagment::MapManagment() {
  // The cast picks the overload without arguments; the bare member name would be ambiguous.
  BindCall("GanaretHores", static_cast<void (MapManagment::*)()>(&MapManagment::GanaretHores));
  BindCall("GanaretTempHores", static_cast<void (MapManagment::*)()>(&MapManagment::GanaretTempHores));
}

void MapManagment::Start() {
  // Asks for the key, not the value: TotalHores reads as 1 when nothing is stored, which looks the
  // same as a track that owns one horse.
  if (!HasKey(mapData.MapName + keys::track::kTotalHores)) {
    GanaretHores();
    return;
  }
  const int32_t n = mapData.TotalHores();
  for (const HorseArrayElement& e : SaveDataOnPause::GetHoresList(n, mapData.MapName)) {
    if (!e.valid) {
      // The save ended between a count change and the next snapshot: the horse is owned
      // but has no place, so it starts afresh at the gate rather than vanishing.
      Debug::Log(mapData.MapName + ": a saved horse has no snapshot; it starts again at the spawn point");
      // Calls the helper directly because the stored count already includes this horse.
      Spawn(*PrefabsManager::inst->Hores, false);
      continue;
    }
    GanaretHores(e.pos, e.Targetpos, e.rot, e.T_Index, e.Tag);
  }
}

// Clones a template at the spawn point and returns the running horse. The fields are filled in
// before SetActive(true), so the horse has its course and track by the time it is activated.
// Temporary horses join AllHoresList too; their TempHores flag is what keeps them out of the
// snapshot and the regular count.
HoresController* MapManagment::Spawn(const GameObject& templ, bool temp) {
  Transform& spawn = SpawnPos->transform;
  GameObject* clone = world().Instantiate(templ, spawn.position(), spawn.rotation());
  clone->SetParent(gameObject(), true);
  auto* horse = clone->GetComponent<HoresController>();
  assert(horse && "a horse template needs a HoresController");
  horse->TempHores = temp;
  horse->Targtes = Course();
  horse->SpawnPos = SpawnPos;
  horse->mapManagment = this;
  clone->SetActive(true);
  mapData.AllHoresList.push_back(horse);
  return horse;
}

const SharedList<GameObject*>& MapManagment::Course() {
  // Compares the contents on each call, so a change to Targets reaches the next horse spawned or
  // restored without anyone having to announce it.
  if (course_.items() != Targets) course_ = Targets;
  return course_;
}

void MapManagment::GanaretHores() {
  Spawn(*PrefabsManager::inst->Hores, false);
  // The count is unchanged; writing it marks the track as spawned before.
  mapData.TotalHores() = mapData.TotalHores().get();
}

void MapManagment::GanaretHores(float Delay) { Invoke(kGanaretHores, Delay); }

// Leaves TotalHores as it is, so a later start does not try to bring this horse back.
void MapManagment::GanaretTempHores() { Spawn(*PrefabsManager::inst->Hores, true); }

void MapManagment::GanaretTempHores(float Delay) { Invoke(kGanaretTempHores, Delay); }

// Claims mega horse `no`, an index into MagaHoresList that the caller must keep in range. The
// claim is recorded even when the track is full and no horse is spawned, so the count stays within
// MostHorses.
void MapManagment::GanaretMegaHores(int32_t no) {
  assert(no >= 0 && static_cast<size_t>(no) < mapData.MagaHoresList.size() &&
         "GanaretMegaHores: no such mega horse on this track");
  MagaHores& mega = mapData.MagaHoresList[static_cast<size_t>(no)];
  // A count the save check cut back to the most already holds every horse there can be.
  if (mapData.TotalHores() < mapData.MostHorses(GameManager::inst->MapTargetLevelList.size())) {
    Spawn(*mega.Horse_pb, false);
    mapData.TotalHores() += 1;
  }
  mega.IsClailed() = true;
}

// Rebuilds one horse from its snapshot entry, picking the template by tag. An unknown tag falls
// back to the regular template, so the horse is kept. The stored count is not touched, since it
// already covers restored horses.
HoresController* MapManagment::GanaretHores(Vector3 pos, Vector3 Targetpos, Vector3 rot, int32_t currntTargetIndex,
                                            const std::string& tag) {
  PrefabsManager& p = *PrefabsManager::inst;
  GameObject* templ = p.Hores;
  if (tag == kHoresTag)
    templ = p.Hores;
  else if (tag == kBigHorseTag)
    templ = p.Big_Hores;
  else if (tag == kFastHorseTag)
    templ = p.Fast_Hores;
  else if (tag == kBlackHorseTag)
    templ = p.Black_Hores;
  else
    Debug::Log(mapData.MapName + ": saved horse tag \"" + Printable(tag) + "\" names no template; it runs as a Hores");
  // Hidden, so the copy does not start before it is configured.
  templ->SetActive(false);
  GameObject* clone = world().Instantiate(*templ, pos, Quaternion::Euler(rot));
  clone->SetParent(gameObject(), true);
  auto* horse = clone->GetComponent<HoresController>();
  horse->Targtes = Course();
  horse->SpawnPos = SpawnPos;
  horse->Currat_target_pos() = Targetpos;
  // The saved index is only usable if the course still has that waypoint: with 5 targets, 0 to 4
  // pass and 5 becomes 0. An empty course also gives 0.
  if (Targets.empty() || currntTargetIndex < 0 || currntTargetIndex >= static_cast<int32_t>(Targets.size())) {
    Debug::Log(mapData.MapName + ": saved waypoint index " + std::to_string(currntTargetIndex) +
               " is off the course; the horse heads for waypoint 0");
    currntTargetIndex = 0;
  }
  horse->poscounter() = currntTargetIndex;
  horse->mapManagment = this;
  clone->SetActive(true);
  mapData.AllHoresList.push_back(horse);
  return horse;
}

// Moves the tutorial from step 5 to 6 and shows the hand once the speed-bonus slider reaches 100
// and none of the three panels is open. Writing step 6 makes the first test fail from then on, so
// this happens once.
void MapManagment::Update() {
  if (GameManager::GameTutorial() != 5) return;
  UiManager* ui = UiManager::inst;
  if (!ui) return;
  auto shown = [](GameObject* p) { return p && p->activeSelf(); };
  if (shown(ui->Collaction_pnl) || shown(ui->GiftBox_Pnl) || shown(ui->MegaHores_Pnl)) return;
  if (mapData.CurrantSpeedBonus_sliderValue() < 100) return;
  GameManager::GameTutorial() = 6;
  ui->Hand->SetActive(true);
}

// The order of the steps matters: payment takes the old price, the cost threshold is compared with
// the old level, and the target check sees the new level.
void MapManagment::LevelUp() {
  GameManager& gm = *GameManager::inst;
  MapData& d = mapData;
  // 1. Rating step, by the band the rating lies in.
  const double r = d.MapRate();
  // A rating of 2.4 lies in band 2 and grows by entry 2 of RatingValues_. A rating of 5 or more
  // matches no band and stays put.
  for (int band = 0; band < 5; ++band) {
    if (r >= band && r < band + 1) {
      d.MapRate() = r + gm.RatingValues_[static_cast<size_t>(band)];
      break;
    }
  }
  // 2. Whole-star check.
  if (!d.RatingIsFiveStar()) {
    UiManager* ui = UiManager::inst;
    if (ui)
      if (auto* anim = ui->MapRating_txt->gameObject()->GetComponent<Animator>()) anim->Play("Scale_1to1_1to1");
    const double rate = d.MapRate();
    const float f = static_cast<float>(rate);
    for (int k = 1; k <= 5; ++k) {
      const float fk = static_cast<float>(k);
      const float tol = std::max(1e-6f * std::max(std::fabs(f), fk), 8 * std::numeric_limits<float>::denorm_min());
      // Repeated additions can land just beside a whole star. Storing exactly k matters for the
      // next band choice: 2.9999999 would still count as band 2, while 3 is band 3. The tolerance
      // scales with the value, about 3e-6 at 3.
      if (std::fabs(f - fk) < tol) {
        if (ui) ui->MapRatingIncreseActive(rate);
        d.MapRate() = k;
        if (k == 5) d.RatingIsFiveStar() = true;
        break;
      }
    }
  }
  // 3. Speed-bonus progress.
  d.CurrantSpeedBonus_sliderValue() = SaturatingAdd(d.CurrantSpeedBonus_sliderValue(), 5);
  // 4. Payment.
  GameManager::TotalCoins() -= static_cast<int64_t>(d.LevelUpdateValue());
  // 5. Cost-step growth.
  if (d.CurrantLevel() >= d.After_Level_Increse_LevelUpdateIncreseValue()) {
    d.After_Level_Increse_LevelUpdateIncreseValue() =
        SaturatingAdd(d.After_Level_Increse_LevelUpdateIncreseValue(), d.LevelValueIncreseValue());
    // The gap to the next threshold shrinks as 9, 7, 5, 3, 1 and then stays at 1. It shrinks after
    // the threshold has moved, so threshold 10 with gap 5 becomes 15, and the next move uses 3.
    if (d.LevelValueIncreseValue() >= 5)
      d.LevelValueIncreseValue() -= 2;
    else
      d.LevelValueIncreseValue() = 1;
    // Grows before the price does, so the new step counts at once: price 100, step 10 and growth 5
    // give 115.
    d.LevelUpdateIncreseValue() = SaturatingAdd(d.LevelUpdateIncreseValue(), d.LevelUpdateIncreseValue_updateValue);
  }
  // 6-8.
  d.LevelUpdateValue() = SaturatingAdd(d.LevelUpdateValue(), d.LevelUpdateIncreseValue());
  d.CurrantLevel() = SaturatingAdd(d.CurrantLevel(), 1);
  d.HoresEarnCoin() = SaturatingAdd(d.HoresEarnCoin(), d.HoresEarningUpdateValue);
  // 9. Target level.
  const int32_t index = d.TargetLevelIndex();
  if (index >= 0 && static_cast<size_t>(index) < gm.MapTargetLevelList.size()) {
    const int32_t target = gm.MapTargetLevelList[static_cast<size_t>(index)];
    // Tests for equality, so the target list must rise: an entry at or below the current level
    // would never match, and the index would stay on it.
    if (d.CurrantLevel() == target) {
      d.WasTargetLevel() = target;
      d.TargetLevelIndex() += 1;
      // A count the save check cut back to the most already holds every horse there can be.
      if (d.TotalHores() < d.MostHorses(gm.MapTargetLevelList.size())) {
        // Raised first, because GanaretHores writes the count back as it finds it.
        d.TotalHores() += 1;
        GanaretHores();
      }
    }
  }
}

void MapManagment::Save() { SaveDataOnPause::SaveHoresList(mapData.AllHoresList, mapData.MapName); }
// The flag is ignored, so the snapshot is written both on pausing and on resuming.
void MapManagment::OnApplicationPause(bool) { Save(); }
void MapManagment::OnApplicationFocus(bool) { Save(); }
void MapManagment::OnApplicationQuit() { Save(); }
void MapManagment::OnDisable() { Save(); }

}  // namespace paddock
