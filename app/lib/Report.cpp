/*
 * Builds a run's report in two stages around the end of the game. The constructor copies plain
 * facts out of the live objects, such as names, horse counts and ad counts, and keeps handles for
 * the saved values; Json() then turns those handles into numbers at the moment it is called. The
 * tracks and the ad manager are therefore not touched again later, and two calls to Json() can
 * differ if the store changed between them.
 */
#include "app/lib/Report.h"

#include <nlohmann/json.hpp>

#include "ads/AdmobManger.h"
#include "core/GameManager.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"

namespace paddock::app {

// The stored values are kept as handles (key and default), read only by Json(); a handle is
// never assigned here, since assigning one writes the store.
RunReport::RunReport(double seconds) : seconds_(seconds) {
  // Without a game manager the track list stays empty, and Json() writes "tracks" as [].
  if (GameManager* gm = GameManager::inst) {
    for (MapManagment* m : gm->AllMapList) {
      const MapData& d = m->mapData;
      int regular = 0, temp = 0;
      // The conditional yields the counter itself, so each horse raises exactly one of the two.
      for (const HoresController* h : d.AllHoresList) (h->TempHores ? temp : regular)++;
      std::vector<Mega> mega;
      for (const MagaHores& mh : d.MagaHoresList)
        mega.push_back({.Name = mh.Name,
                        .UnloackValue = mh.UnloackValue,
                        .CurrantValue = mh.CurrantValue(),
                        .IsClailed = mh.IsClailed()});
      tracks_.push_back({.MapName = d.MapName,
                         .current = m == gm->CurrantMap,
                         .horses = regular,
                         .tempHorses = temp,
                         .ThisIslocked = d.ThisIslocked(),
                         .CurrantLevel = d.CurrantLevel(),
                         .TotalHores = d.TotalHores(),
                         .HoresEarnCoin = d.HoresEarnCoin(),
                         .LevelUpdateValue = d.LevelUpdateValue(),
                         .CurrantSpeedBonus = d.CurrantSpeedBonus(),
                         .MapRate = d.MapRate(),
                         .mega = std::move(mega)});
    }
  }
  // Without an ad manager both figures keep their defaults, 0 and an empty map.
  if (const AdmobManger* ads = AdmobManger::inst) {
    videosShown_ = ads->videosShown;
    rewardsGranted_ = ads->rewardsGranted;
  }
}

std::string RunReport::Json() const {
  using nlohmann::json;
  json r;
  r["seconds"] = seconds_;
  // These values are reached through the class, so no manager instance is needed here; the casts
  // take the plain number out of what is returned.
  r["TotalCoins"] = static_cast<int64_t>(GameManager::TotalCoins());
  r["LevelNo"] = static_cast<int32_t>(GameManager::LevelNo());
  r["LevelPrograss"] = static_cast<float>(GameManager::LevelPrograss());
  r["GameTutorial"] = static_cast<int32_t>(GameManager::GameTutorial());
  r["GiftBoxCounter"] = static_cast<int32_t>(GameManager::GiftBoxCounter());
  json tracks = json::array();
  for (const Track& t : tracks_) {
    json j;
    j["MapName"] = t.MapName;
    // Kept as locked but reported as owned, so the flag is inverted.
    j["owned"] = !t.ThisIslocked;
    j["current"] = t.current;
    j["CurrantLevel"] = static_cast<int32_t>(t.CurrantLevel);
    j["TotalHores"] = static_cast<int32_t>(t.TotalHores);
    j["horses"] = t.horses;
    j["tempHorses"] = t.tempHorses;
    j["HoresEarnCoin"] = static_cast<int32_t>(t.HoresEarnCoin);
    j["LevelUpdateValue"] = static_cast<int32_t>(t.LevelUpdateValue);
    j["MapRate"] = static_cast<double>(t.MapRate);
    j["CurrantSpeedBonus"] = static_cast<int32_t>(t.CurrantSpeedBonus);
    json mega = json::array();
    for (const Mega& m : t.mega)
      mega.push_back({{"Name", m.Name},
                      {"CurrantValue", static_cast<int32_t>(m.CurrantValue)},
                      {"UnloackValue", m.UnloackValue},
                      {"IsClailed", static_cast<bool>(m.IsClailed)}});
    j["mega"] = std::move(mega);
    tracks.push_back(std::move(j));
  }
  r["tracks"] = std::move(tracks);
  // Made an object from the start, since a default json value would print as null when no reward
  // was granted.
  json rewards = json::object();
  for (const auto& [key, count] : rewardsGranted_) rewards[key] = count;
  r["ads"] = {{"shown", videosShown_}, {"rewards", std::move(rewards)}};
  return r.dump();
}

}  // namespace paddock::app
