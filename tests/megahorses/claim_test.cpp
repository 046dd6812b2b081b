// Claiming a complete mega horse from the collection screen.
#include "race/HoresController.h"
#include "tests/megahorses/MegaFixture.h"

namespace megatest {
namespace {

// Follows one claim from the row's button through the claim panel to coins, horse count and saved
// state.
class ClaimTest : public MegaFixture {
 protected:
  // Counts horses that are really on the track with the big tag; temporary ones are left out, so a
  // claim should raise this by one.
  int RunningBigHorses(int t) {
    int n = 0;
    for (auto* h : track(t).mapData.AllHoresList)
      if (!h->TempHores && h->gameObject()->CompareTag("Big_horse")) ++n;
    return n;
  }
  // The collection open on its mega-horse tab, with the first track's first mega horse complete.
  void ReadyToClaim() {
    Start();
    // Three parts make the mega horse complete. They are set before the collection opens, so its
    // row can already be claimed when a test presses it.
    mega(0, 0).CurrantValue() = 3;
    OpenCollection();
    ASSERT_TRUE(collection().MegaHores_pnl->activeSelf());
  }
};

TEST_F(ClaimTest, ClaimPaysOnceAddsOneHorseAndLeavesAnInactiveButton) {
  ReadyToClaim();
  // Taken before the claim panel opens; no frame runs until the payment is compared, so the
  // difference is the price alone.
  const int64_t coins = GameManager::TotalCoins();
  const int32_t stored = track(0).mapData.TotalHores();
  const size_t horses = track(0).mapData.AllHoresList.size();

  ASSERT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
  ASSERT_TRUE(claimPanel().gameObject()->activeSelf());
  EXPECT_EQ(claimPanel().No, 0);
  EXPECT_EQ(claimPanel().Pricevalue, 500);
  EXPECT_EQ(claimPanel().Pricevalue_txt->text, "500");
  EXPECT_EQ(claimPanel().mapManagment, &track(0));
  EXPECT_EQ(claimPanel().Horse_ic->sprite, Sprite::Named("thunder"));

  ASSERT_TRUE(Click(claimPanel().Get_btn));
  EXPECT_EQ(GameManager::TotalCoins(), coins + 500);
  EXPECT_EQ(track(0).mapData.TotalHores(), stored + 1);
  EXPECT_EQ(track(0).mapData.AllHoresList.size(), horses + 1);
  EXPECT_EQ(RunningBigHorses(0), 1);
  EXPECT_TRUE(mega(0, 0).IsClailed());

  // The panel is still up while the collection's closing animation runs: pressing again
  // must neither pay nor spawn.
  ASSERT_TRUE(claimPanel().gameObject()->activeSelf());
  ASSERT_TRUE(Click(claimPanel().Get_btn));
  EXPECT_EQ(GameManager::TotalCoins(), coins + 500);
  EXPECT_EQ(track(0).mapData.TotalHores(), stored + 1);
  EXPECT_EQ(track(0).mapData.AllHoresList.size(), horses + 1);

  // Gives the closing animation time to end; only then is the claim panel gone and the row
  // underneath seen in its claimed state.
  Run(1);
  EXPECT_FALSE(claimPanel().gameObject()->activeSelf());
  EXPECT_TRUE(ui().Collaction_pnl->activeSelf());
  const paddock::Hores& row = megaBlock(0).Hores[0];
  EXPECT_TRUE(row.Claim_btn->gameObject()->activeSelf());
  EXPECT_FALSE(row.Claim_btn->interactable);
  EXPECT_EQ(row.Claim_btn->image()->sprite, megaBlock(0).GetBtn_Deactive_Spr);
  EXPECT_FALSE(row.Value_txt->gameObject()->activeSelf());
  // A button that is not interactable refuses the routed click, so the claim panel cannot be
  // opened again from here.
  EXPECT_FALSE(Click(row.Claim_btn));
}

TEST_F(ClaimTest, ClaimedMegaHorseComesBackOnceAfterARestart) {
  ReadyToClaim();
  ASSERT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
  ASSERT_TRUE(Click(claimPanel().Get_btn));
  Run(1);
  // Read after the claim, so it already includes the added horse. The restart must neither lose
  // that horse nor add it a second time.
  const int32_t stored = track(0).mapData.TotalHores();
  Restart();
  EXPECT_EQ(RunningBigHorses(0), 1);
  EXPECT_EQ(track(0).mapData.RegularHorseCount(), stored);
  EXPECT_TRUE(mega(0, 0).IsClailed());
}

TEST_F(ClaimTest, TutorialNineToTenOnTheClaimPanelAndTheHandHiddenByTheClaim) {
  ReadyToClaim();
  // Set once the collection is open, so the step to 10 comes from the claim press itself; no frame
  // runs in between.
  GameManager::GameTutorial() = 9;
  ASSERT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
  EXPECT_EQ(GameManager::GameTutorial(), 10);
  EXPECT_TRUE(HandShown());
  ASSERT_TRUE(Click(claimPanel().Get_btn));
  EXPECT_EQ(GameManager::GameTutorial(), 10);
  EXPECT_FALSE(HandShown());
}

TEST_F(ClaimTest, StageNineHandHidesWhenTheClaimPanelWasAlreadyUp) {
  ReadyToClaim();
  ASSERT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
  // The stage is set after the panel opened, so its opening cannot move the tutorial on. The press
  // then hides the hand and leaves the stage at 9.
  GameManager::GameTutorial() = 9;
  ui().Hand->SetActive(true);
  // Called directly because a routed click would not reach a covered button.
  megaBlock(0).Claim_btn_press(0);  // the row lies under the claim panel now
  EXPECT_EQ(GameManager::GameTutorial(), 9);
  EXPECT_FALSE(HandShown());
}

TEST_F(ClaimTest, ClosingTheClaimPanelClaimsNothing) {
  ReadyToClaim();
  const int64_t coins = GameManager::TotalCoins();
  ASSERT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
  ASSERT_TRUE(Click(Named(claimPanel().gameObject(), "Close")));
  EXPECT_FALSE(mega(0, 0).IsClailed());
  EXPECT_EQ(GameManager::TotalCoins(), coins);
  // One frame passes after closing before the row is pressed again; the horse must still be
  // claimable.
  Frame();
  EXPECT_TRUE(Click(megaBlock(0).Hores[0].Claim_btn));
}

}  // namespace
}  // namespace megatest
