// The automatic player on the collection screen: greedy takes everything on offer there,
// idle only closes what it finds open.
#include "app/lib/AutoPlayer.h"

#include "tests/megahorses/MegaFixture.h"

namespace megatest {
namespace {

using paddock::app::AutoPlayer;
using paddock::app::Policy;

class AutoPlayerMegaTest : public MegaFixture {
 protected:
  AutoPlayer* player = nullptr;
  void AddPlayer(Policy policy) { player = world->CreateObject("AutoPlayer")->AddComponent<AutoPlayer>(policy); }
  bool AnyPanelShown() {
    for (GameObject* p : {ui().Collaction_pnl, ui().GiftBox_Pnl, ui().MegaHores_Pnl, claimPanel().gameObject()})
      if (p->activeSelf()) return true;
    return false;
  }
};

TEST_F(AutoPlayerMegaTest, GreedyOpensEveryBoxClaimsAndBanks) {
  Start();
  mega(0, 0).CurrantValue() = 1;
  GameManager::GiftBoxCounter() = 3;
  track(0).mapData.CurrantSpeedBonus_sliderValue() = 100;
  AddPlayer(Policy::Greedy);
  Run(30);
  EXPECT_EQ(GameManager::GiftBoxCounter(), 0);
  // Two parts completed the first mega horse; the third went to the second.
  EXPECT_EQ(Parts(), (std::vector<int>{3, 1, 0, 0}));
  EXPECT_TRUE(mega(0, 0).IsClailed());
  EXPECT_EQ(track(0).mapData.CurrantSpeedBonus(), 10);
  // Track level-ups, which it also buys, fill the slider again from 0.
  EXPECT_LT(track(0).mapData.CurrantSpeedBonus_sliderValue(), 100);
  EXPECT_FALSE(AnyPanelShown());
}

TEST_F(AutoPlayerMegaTest, IdleClosesTheCollectionAndItsPanels) {
  Start();
  GameManager::GiftBoxCounter() = 2;
  mega(0, 0).CurrantValue() = 3;
  OpenCollection();
  ASSERT_TRUE(ui().GiftBox_Pnl->activeSelf());
  AddPlayer(Policy::Idle);
  Run(5);
  EXPECT_FALSE(AnyPanelShown());
  EXPECT_EQ(GameManager::GiftBoxCounter(), 2);
  EXPECT_FALSE(mega(0, 0).IsClailed());
}

}  // namespace
}  // namespace megatest
