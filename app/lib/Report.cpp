#include "app/lib/Report.h"

#include <nlohmann/json.hpp>

#include "ads/AdmobManger.h"
#include "core/GameManager.h"
#include "race/HoresController.h"
#include "tracks/MapManagment.h"

namespace paddock::app {

std::string BuildReport(Session& session, double seconds) {
  (void)session;
  using nlohmann::json;
  json r;
  r["seconds"] = seconds;
  r["TotalCoins"] = static_cast<int64_t>(GameManager::TotalCoins());
  r["LevelNo"] = static_cast<int32_t>(GameManager::LevelNo());
  r["LevelPrograss"] = static_cast<float>(GameManager::LevelPrograss());
  r["GameTutorial"] = static_cast<int32_t>(GameManager::GameTutorial());
  r["GiftBoxCounter"] = static_cast<int32_t>(GameManager::GiftBoxCounter());
  json tracks = json::array();
  if (GameManager* gm = GameManager::inst) {
    for (MapManagment* m : gm->AllMapList) {
      const MapData& d = m->mapData;
      int regular = 0, temp = 0;
      for (const HoresController* h : d.AllHoresList) (h->TempHores ? temp : regular)++;
      json t;
      t["MapName"] = d.MapName;
      t["owned"] = !d.ThisIslocked();
      t["current"] = m == gm->CurrantMap;
      t["CurrantLevel"] = static_cast<int32_t>(d.CurrantLevel());
      t["TotalHores"] = static_cast<int32_t>(d.TotalHores());
      t["horses"] = regular;
      t["tempHorses"] = temp;
      t["HoresEarnCoin"] = static_cast<int32_t>(d.HoresEarnCoin());
      t["LevelUpdateValue"] = static_cast<int32_t>(d.LevelUpdateValue());
      t["MapRate"] = static_cast<double>(d.MapRate());
      t["CurrantSpeedBonus"] = static_cast<int32_t>(d.CurrantSpeedBonus());
      json mega = json::array();
      for (const MagaHores& mh : d.MagaHoresList)
        mega.push_back({{"Name", mh.Name},
                        {"CurrantValue", static_cast<int32_t>(mh.CurrantValue())},
                        {"UnloackValue", mh.UnloackValue},
                        {"IsClailed", static_cast<bool>(mh.IsClailed())}});
      t["mega"] = std::move(mega);
      tracks.push_back(std::move(t));
    }
  }
  r["tracks"] = std::move(tracks);
  json rewards = json::object();
  int shown = 0;
  if (const AdmobManger* ads = AdmobManger::inst) {
    shown = ads->videosShown;
    for (const auto& [key, count] : ads->rewardsGranted) rewards[key] = count;
  }
  r["ads"] = {{"shown", shown}, {"rewards", std::move(rewards)}};
  return r.dump();
}

}  // namespace paddock::app
