// Opening gift boxes: which mega horse a box fills, what the mega-horse panel then shows,
// and the boxes that give nothing.
#include "platform/Effects.h"
#include "tests/megahorses/MegaFixture.h"

namespace megatest {
namespace {

// Adds one helper to the shared fixture for tests that need a different number of parts per mega
// horse.
class GiftBoxTest : public MegaFixture {
 protected:
  // Gives every mega horse of every track the same target, which keeps the box sequence short. It
  // edits content, so the test calls it ahead of Start().
  void NeedParts(int parts) {
    for (auto& t : content.tracks)
      for (auto& m : t.megaHorses) m.UnloackValue = parts;
  }
};

TEST_F(GiftBoxTest, FirstMegaHorseOfEveryUnlockedTrackFillsBeforeAnySecond) {
  // With a target of two, boxes one and two complete A's first mega horse, and three and four
  // complete B's first. Only the fifth reaches a second mega horse, A's.
  NeedParts(2);
  Start();
  // Without this the second track would stay locked and take no part, as
  // LockedTrackNeverReceivesAPart shows.
  track(1).mapData.ThisIslocked() = false;
  GameManager::GiftBoxCounter() = 5;
  OpenCollection();
  ASSERT_TRUE(ui().GiftBox_Pnl->activeSelf());
  // Parts of A's first, A's second, B's first, B's second after each box.
  const std::vector<std::vector<int>> expected = {{1, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 1, 0}, {2, 0, 2, 0}, {2, 1, 2, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i + 1));
    // A box that gives a part closes the gift-box panel, so each round calls GiftAgain() before it
    // opens the next box.
    GiftAgain();
    OpenBox();
    EXPECT_EQ(Parts(), expected[i]);
    // Five boxes are held at the start, so four are left after the first round (5 - 0 - 1) and
    // none after the last.
    EXPECT_EQ(GameManager::GiftBoxCounter(), static_cast<int>(expected.size() - i - 1));
  }
}

TEST_F(GiftBoxTest, LockedTrackNeverReceivesAPart) {
  Start();
  mega(0, 0).CurrantValue() = 3;  // complete
  GameManager::GiftBoxCounter() = 6;
  OpenCollection();
  for (int i = 0; i < 6; ++i) {
    GiftAgain();
    OpenBox();
  }
  // The first track's second mega horse takes three; the other boxes find nothing.
  EXPECT_EQ(Parts(), (std::vector<int>{3, 3, 0, 0}));
  // Three boxes gave a part and three did not, yet all six are spent.
  EXPECT_EQ(GameManager::GiftBoxCounter(), 0);
}

// The second mega horse has room for three parts, but the fourth box still pays coins. In the
// locked-track test the second mega horse does get parts, so the number of tracks matters here,
// not only which of them are locked.
TEST_F(GiftBoxTest, WithOneTrackTheSecondMegaHorseIsNeverScanned) {
  content = paddock::test::SmallContent(1);
  Start();
  GameManager::GiftBoxCounter() = 5;
  OpenCollection();
  for (int i = 0; i < 3; ++i) {
    GiftAgain();
    OpenBox();
  }
  EXPECT_EQ(Parts(), (std::vector<int>{3, 0}));
  // The next box finds nothing to fill: it pays coins, the panel stays up and the hand goes away.
  GiftAgain();
  // Stage four of the tutorial is the one in which opening a box takes the hand away. Level 5
  // fixes the payout at 5000 coins.
  GameManager::GameTutorial() = 4;
  GameManager::LevelNo() = 5;
  const int64_t coins = GameManager::TotalCoins();
  // The hand is shown explicitly, so that finding it hidden at the end proves that the click hid
  // it.
  ui().Hand->SetActive(true);
  ASSERT_TRUE(Click(giftBox().Opan_btn));
  EXPECT_EQ(Parts(), (std::vector<int>{3, 0}));
  // Of five boxes, three gave parts and one paid coins, which leaves one.
  EXPECT_EQ(GameManager::GiftBoxCounter(), 1);
  EXPECT_EQ(GameManager::TotalCoins(), coins + 5000);
  EXPECT_TRUE(ui().GiftBox_Pnl->activeSelf());
  EXPECT_FALSE(ui().MegaHores_Pnl->activeSelf());
  EXPECT_FALSE(HandShown());
}

TEST_F(GiftBoxTest, BoxThatCompletesAMegaHorseShowsItFullAndMakesItClaimable) {
  Start();
  // One part short of the target of three, so the single box held completes it.
  mega(0, 0).CurrantValue() = 2;
  GameManager::GiftBoxCounter() = 1;
  OpenCollection();
  // Capturing has to begin before the click, since the line naming the filled mega horse is logged
  // while the box opens.
  LogCapture log;
  ASSERT_TRUE(Click(giftBox().Opan_btn));
  EXPECT_TRUE(log.Contains("<color=yellow>Thunder</color>"));
  ASSERT_TRUE(ui().MegaHores_Pnl->activeSelf());
  EXPECT_FALSE(ui().GiftBox_Pnl->activeSelf());
  EXPECT_EQ(megaPanel().Value_txt->text, "3/3");
  EXPECT_EQ(megaPanel().Value_slider->maxValue(), 3);
  EXPECT_EQ(megaPanel().Value_slider->value(), 3);
  EXPECT_EQ(megaPanel().Hores_ic->sprite, Sprite::Named("thunder"));

  ASSERT_TRUE(Click(megaPanel().Con_btn));
  Frame();
  const paddock::Hores& row = megaBlock(0).Hores[0];
  // A complete row swaps its count for an enabled claim button with the active sprite.
  EXPECT_TRUE(row.Claim_btn->gameObject()->activeSelf());
  EXPECT_TRUE(row.Claim_btn->interactable);
  EXPECT_EQ(row.Claim_btn->image()->sprite, megaBlock(0).GetBtn_Active_Spr);
  EXPECT_FALSE(row.Value_txt->gameObject()->activeSelf());
  // The second mega horse is still collecting: its count shows, its button does not.
  const paddock::Hores& next = megaBlock(0).Hores[1];
  EXPECT_FALSE(next.Claim_btn->gameObject()->activeSelf());
  EXPECT_TRUE(next.Value_txt->gameObject()->activeSelf());
  EXPECT_EQ(next.Value_txt->text, "0/3");
  EXPECT_EQ(next.MapName_txt->text, "Storm");
}

TEST_F(GiftBoxTest, BoxWithEveryMegaHorseCompleteIsRedeemedForTheLevelBonus) {
  struct Case {
    int level;
    int64_t paid;
    std::string shown;
  };
  // The payout is the level times a rate that rises with the level: 5 x 1000, 20 x 10000 and 41 x
  // 20000.
  const Case cases[] = {{5, 5000, "5000 Coins"}, {20, 200000, "200000 Coins"}, {41, 820000, "820000 Coins"}};
  Start();
  // Both tracks are unlocked and all four mega horses filled, so no box can find a place for a
  // part.
  track(1).mapData.ThisIslocked() = false;
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 2; ++i) mega(t, i).CurrantValue() = 3;
  GameManager::GiftBoxCounter() = 3;
  OpenCollection();
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    GameManager::LevelNo() = c.level;
    // Stopping the coin effect first means that isPlaying() below can only be true because this
    // box started it.
    gm().Coins_PS->Stop();
    auto before = Saved();
    const int64_t coins = GameManager::TotalCoins();
    const int boxes = GameManager::GiftBoxCounter();
    ASSERT_TRUE(Click(giftBox().Opan_btn)) << "the reward panel of the last box was closed";
    auto after = Saved();
    EXPECT_EQ(GameManager::GiftBoxCounter(), boxes - 1);
    EXPECT_EQ(GameManager::TotalCoins() - coins, c.paid);
    // The box count and the coin total are expected to change and are checked above. With both
    // keys removed, the rest of the save must be identical.
    for (const char* key : {paddock::keys::kGiftBoxCounter, paddock::keys::kTotalCoins}) {
      before.erase(key);
      after.erase(key);
    }
    EXPECT_EQ(before, after) << "no part is given";
    EXPECT_TRUE(gm().Coins_PS->isPlaying());
    // The reward panel, over the gift-box panel, says what was paid, as a bonus coin's does.
    ASSERT_TRUE(ui().GetReward_pnl->activeSelf());
    EXPECT_EQ(ui().RewardValue_txt->text, c.shown);
    EXPECT_EQ(ui().RewardMsg_txt->text, "");
    EXPECT_TRUE(ui().GiftBox_Pnl->activeSelf());
    EXPECT_FALSE(ui().MegaHores_Pnl->activeSelf());
    EXPECT_FALSE(Click(giftBox().Opan_btn)) << "the reward panel covers the gift-box panel";
    // Collect has to be pressed before the next round, because the reward panel would otherwise
    // block the click on the open button.
    ASSERT_TRUE(Click(Named(ui().GetReward_pnl, "Collect")));
  }
  EXPECT_EQ(GameManager::GiftBoxCounter(), 0);
}

TEST_F(GiftBoxTest, OpeningWithNoBoxChangesNothingButTheStageFourHand) {
  Start();
  // The panel opens only while a box is held, so one is lent to get it on screen and taken back
  // before the click.
  GameManager::GiftBoxCounter() = 1;
  OpenCollection();
  GameManager::GiftBoxCounter() = 0;
  GameManager::GameTutorial() = 4;
  ui().Hand->SetActive(true);
  // Taken after the test's own writes, so a difference could only come from the click.
  auto before = Saved();
  ASSERT_TRUE(Click(giftBox().Opan_btn));
  EXPECT_EQ(Saved(), before);
  EXPECT_FALSE(HandShown());
  EXPECT_TRUE(ui().GiftBox_Pnl->activeSelf());
}

TEST_F(GiftBoxTest, PanelTextsAndTheTutorialFromThreeToFive) {
  Start();
  // Showing the panel moves the tutorial from 3 to 4 and opening the box moves it from 4 to 5.
  // Leaving the mega-horse panel keeps it at 5 and only hides the hand.
  GameManager::GameTutorial() = 3;
  GameManager::GiftBoxCounter() = 1;
  OpenCollection();
  EXPECT_EQ(giftBox().Parts_txt->text, "Parts: +1");
  EXPECT_EQ(giftBox().msg_txt->text,
            "CONTAIN 1 MEGA MACHINE PARTS. IF A PART OF THE RECEIVED MACHINE IS CAUGHT, IT WILL BE AUTOMATICALLY "
            "REDEEMED FOR COINS");
  EXPECT_EQ(GameManager::GameTutorial(), 4);
  EXPECT_TRUE(HandShown());
  ASSERT_TRUE(Click(giftBox().Opan_btn));
  EXPECT_EQ(GameManager::GameTutorial(), 5);
  EXPECT_TRUE(HandShown());
  ASSERT_TRUE(Click(megaPanel().Con_btn));
  EXPECT_EQ(GameManager::GameTutorial(), 5);
  EXPECT_FALSE(HandShown());
}

TEST_F(GiftBoxTest, CollectionOpensTheGiftBoxPanelOnlyWhileBoxesAreHeld) {
  Start();
  GameManager::GiftBoxCounter() = 2;
  OpenCollection();
  EXPECT_TRUE(ui().GiftBox_Pnl->activeSelf());
  // Both panels are closed first, so the second opening cannot pass or fail on a panel left over
  // from the first.
  ASSERT_TRUE(Click(Named(ui().GiftBox_Pnl, "Close")));
  ASSERT_TRUE(Click(Named(ui().Collaction_pnl, "Close")));
  GameManager::GiftBoxCounter() = 0;
  OpenCollection();
  EXPECT_TRUE(ui().Collaction_pnl->activeSelf());
  EXPECT_FALSE(ui().GiftBox_Pnl->activeSelf());
}

}  // namespace
}  // namespace megatest
