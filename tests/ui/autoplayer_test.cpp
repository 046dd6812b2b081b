// The automatic player on the main screen's own controls: greedy levels the player up, buys
// a track the moment the coins cover it and plays on the newest one it owns; idle only closes
// what it finds open.
#include "app/lib/AutoPlayer.h"

#include "support/GameFixture.h"
#include "ui/LevelUp_pnl.h"

namespace paddock::test {
namespace {

using app::AutoPlayer;
using app::Policy;

class AutoPlayerInterfaceTest : public GameFixture {
 protected:
  AutoPlayer* player = nullptr;
  void AddPlayer(Policy policy) { player = world->CreateObject("AutoPlayer")->AddComponent<AutoPlayer>(policy); }
};

TEST_F(AutoPlayerInterfaceTest, GreedyLevelsUpClosesThePanelAndBuysTheNextTrack) {
  content.tracks[1].UnlockPrice_ = 10000000;  // out of reach of the level-up bonus
  StartGame();
  GameManager::LevelNo() = 4;
  GameManager::LevelPrograss() = 100;
  gm().MainLevelPrograssUp(0);
  AddPlayer(Policy::Greedy);
  Run(3);
  EXPECT_EQ(GameManager::LevelNo(), 5);
  EXPECT_FALSE(ui().levelUp_Pnl->gameObject()->activeSelf());
  EXPECT_FALSE(ui().Privacy_pnl->activeSelf());

  // The second track is for sale from level 5; the coins to buy it arrive.
  EXPECT_TRUE(track(1).mapData.ThisIslocked());
  GameManager::TotalCoins() = track(1).mapData.UnlockPrice_;
  // It may be watching a video first; it buys as soon as it is back on the main screen.
  for (int s = 0; s < 20 && track(1).mapData.ThisIslocked(); ++s) Run(1);
  EXPECT_FALSE(track(1).mapData.ThisIslocked());
  EXPECT_EQ(gm().CurrantMap, &track(1));
  EXPECT_FALSE(ui().NotEnufeCoins_pnl->activeSelf());
}

TEST_F(AutoPlayerInterfaceTest, GreedyMovesToTheNewestOwnedTrack) {
  StartGame();
  GameManager::LevelNo() = 5;
  track(1).mapData.ThisIslocked() = false;
  ui().UpdateValue_Map_btn();
  AddPlayer(Policy::Greedy);
  Run(2);
  EXPECT_EQ(gm().CurrantMap, &track(1));
}

TEST_F(AutoPlayerInterfaceTest, IdleClosesTheInterfacePanelsAndBuysNothing) {
  StartGame();
  GameManager::LevelNo() = 10;
  GameManager::TotalCoins() = 1000000;
  ui().UpdateValue_Map_btn();
  ui().OpanLevelUp_Pnl();
  ui().RateUs_pnl->SetActive(true);
  ui().NotEnufeCoinsActive("Track2", 2000, "TO PURCHASE THE TRACK YOU NEED:");
  ui().Setting_pnl->SetActive(true);
  AddPlayer(Policy::Idle);
  Run(5);
  for (GameObject* p :
       {ui().levelUp_Pnl->gameObject(), ui().RateUs_pnl, ui().NotEnufeCoins_pnl, ui().Setting_pnl, ui().Privacy_pnl})
    EXPECT_FALSE(p->activeSelf()) << p->name;
  EXPECT_TRUE(track(1).mapData.ThisIslocked());
  EXPECT_EQ(gm().CurrantMap, &track(0));
}

}  // namespace
}  // namespace paddock::test
