/*
 * Buys, selects and taps tracks in a started game, then checks the coins, the lock, the current
 * track, the button marks and the camera rigs. The tests begin with track 0 current and track 1
 * locked, and write the coins, level, lock or switches they need straight into the game's state.
 * The last test sends a pointer press through the camera's screen position, while the others call
 * the handlers directly.
 */
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "support/GameFixture.h"
#include "ui/Track.h"

namespace paddock::test {
namespace {

class TrackSelectionTest : public GameFixture {
 protected:
  void SetUp() override {
    // The tap tests compare the whole list of vibrations, so one left from before would fail them.
    DefaultDevice().Clear();
    StartGame();
  }
  MapData& data(int i) { return track(i).mapData; }
  // The mark is child 0 of the track's button; the price label checked in the buying test is child
  // 3.
  bool Marked(int i) { return ui().AllLevel_btn_List[static_cast<size_t>(i)]->gameObject()->GetChild(0)->activeSelf(); }
  bool RigShown(int i) { return track(i).Camera->activeSelf(); }
  // True takes in inactive objects: track 1 is still hidden when a test asks for its tap area.
  Track* TapArea(int i) { return track(i).gameObject()->GetComponentInChildren<Track>(true); }
  // The count only grows, so tests compare it with a value read before the tap.
  int NeighCount() { return world->Service<AudioService>().nullBackend()->PlayCount("Horse_Neighing"); }
};

TEST_F(TrackSelectionTest, BuyingWithExactlyThePriceLeavesNothingAndSelectsTheTrack) {
  GameManager::LevelNo() = 5;
  const int64_t price = data(1).UnlockPrice_;
  // The lowest balance that buys the track; the next test takes one coin less.
  GameManager::TotalCoins() = price;
  ui().MapUnlock_btn_press(1);

  EXPECT_EQ(GameManager::TotalCoins(), 0);
  EXPECT_FALSE(data(1).ThisIslocked());
  EXPECT_EQ(gm().CurrantMap, &track(1));
  EXPECT_TRUE(track(1).gameObject()->activeSelf());
  EXPECT_FALSE(Marked(0));
  EXPECT_TRUE(Marked(1));
  EXPECT_FALSE(RigShown(0));
  EXPECT_TRUE(RigShown(1));
  // The button lost its price.
  EXPECT_FALSE(ui().AllLevel_btn_List[1]->gameObject()->GetChild(3)->activeSelf());
  EXPECT_FALSE(ui().NotEnufeCoins_pnl->activeSelf());
  // The first track keeps running.
  EXPECT_TRUE(track(0).gameObject()->activeSelf());
  // Shown for the first time, the bought track puts its first horse down.
  Run(kFrame);
  EXPECT_EQ(data(1).AllHoresList.size(), 1u);
}

TEST_F(TrackSelectionTest, OneCoinShortShowsTheFullPriceAndChangesNothing) {
  GameManager::LevelNo() = 5;
  const int64_t price = data(1).UnlockPrice_;
  GameManager::TotalCoins() = price - 1;
  ui().MapUnlock_btn_press(1);

  EXPECT_EQ(GameManager::TotalCoins(), price - 1);
  EXPECT_TRUE(data(1).ThisIslocked());
  EXPECT_EQ(gm().CurrantMap, &track(0));
  ASSERT_TRUE(ui().NotEnufeCoins_pnl->activeSelf());
  EXPECT_EQ(ui().NotEnufeCoins_Title_txt->text, "Track2");
  EXPECT_EQ(ui().NotEnufeCoins_Msg_txt->text, "TO PURCHASE THE TRACK YOU NEED:");
  EXPECT_EQ(ui().NotEnufeCoins_Coins_txt->text, "$2K");  // the price, not the 1 coin missing
}

TEST_F(TrackSelectionTest, ASecondBuyOfAnOwnedTrackChargesNothing) {
  GameManager::LevelNo() = 5;
  // Three prices leave two after the first buy, so a second charge could be paid and would show as
  // one price left.
  GameManager::TotalCoins() = 3 * data(1).UnlockPrice_;
  ui().MapUnlock_btn_press(1);
  // Going back to track 0 makes the last check mean something: the second press has to select
  // track 1 again, without charging.
  ui().SelectedMap(0);
  ui().MapUnlock_btn_press(1);
  EXPECT_EQ(GameManager::TotalCoins(), 2 * data(1).UnlockPrice_);
  EXPECT_EQ(gm().CurrantMap, &track(1));
}

TEST_F(TrackSelectionTest, SelectingALockedTrackChangesNothing) {
  // A high level alone must not open the track; its lock still counts.
  GameManager::LevelNo() = 9;
  ui().SelectedMap(1);
  EXPECT_EQ(gm().CurrantMap, &track(0));
  EXPECT_TRUE(Marked(0));
  EXPECT_FALSE(Marked(1));
  EXPECT_TRUE(RigShown(0));
  EXPECT_FALSE(RigShown(1));
  EXPECT_FALSE(track(1).gameObject()->activeSelf());
}

TEST_F(TrackSelectionTest, SelectingBackAndAgainKeepsOneMarkAndOneRig) {
  GameManager::LevelNo() = 5;
  // Opens the track without a purchase, so only selection is under test.
  data(1).ThisIslocked() = false;
  // The picks cover a switch, a switch back, a repeat of the current track and a second switch.
  // Both tracks are looked at after each, so a mark or rig left on the old one fails.
  for (int pick : {1, 0, 0, 1}) {
    SCOPED_TRACE(pick);
    ui().SelectedMap(pick);
    EXPECT_EQ(gm().CurrantMap, &track(pick));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Marked(i), i == pick);
      EXPECT_EQ(RigShown(i), i == pick);
    }
  }
  // The track that is not current keeps running.
  EXPECT_TRUE(track(0).gameObject()->activeSelf());
}

TEST_F(TrackSelectionTest, TapWithNoHorsesOnlyVibratesAndNeighs) {
  Track* tap = TapArea(1);
  ASSERT_NE(tap, nullptr);
  ASSERT_TRUE(data(1).AllHoresList.empty());
  const int before = NeighCount();
  tap->OnMouseDown();
  EXPECT_EQ(DefaultDevice().vibrations, std::vector<int>{50});
  EXPECT_EQ(NeighCount(), before + 1);
}

TEST_F(TrackSelectionTest, TapMakesEveryHorseRunFastForSevenSeconds) {
  // Gives the track time to put a horse down, which the next line makes sure of before index 0 is
  // read.
  Run(1);
  ASSERT_FALSE(data(0).AllHoresList.empty());
  HoresController* h = data(0).AllHoresList[0];
  TapArea(0)->OnMouseDown();
  const float fast = h->Speed();
  EXPECT_GT(fast, 1);
  EXPECT_FALSE(ui().Hand->activeSelf());  // stage 0: the tap hides the hand
  // The first tap would end at 7 s. The second, at 4 s, moves the end to 11 s, so the horse is
  // still fast at 10.9 s and back to 1 at 11.1 s. The speed stays equal to the first tap's, so
  // taps do not add up.
  Run(4);
  TapArea(0)->OnMouseDown();  // a second tap moves the end on
  Run(6.9);
  EXPECT_EQ(h->Speed(), fast);
  Run(0.2);
  EXPECT_EQ(h->Speed(), 1);
}

TEST_F(TrackSelectionTest, SwitchesOffSilenceAndStillTheTap) {
  // Written after the game has started, so the tap has to follow the switches as they are now.
  store.SetInt("Sound", 0);
  store.SetInt("VibrationOn", 0);
  const int before = NeighCount();
  TapArea(0)->OnMouseDown();
  EXPECT_TRUE(DefaultDevice().vibrations.empty());
  EXPECT_EQ(NeighCount(), before);
}

TEST_F(TrackSelectionTest, ATapOnTheGroundReachesTheTrack) {
  // The privacy panel is up in a new game and would stand between the press and the ground.
  ui().Privacy_pnl->SetActive(false);
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // A point of the first track's ground, away from the course and the horses.
  const Vector3 ground = track(0).transform().TransformPoint({0, 0, 0});
  const Vector3 screen = cam->WorldToScreenPoint(ground);
  world->PushPointer({PointerEvent::Kind::Down, {screen.x, screen.y}});
  world->PushPointer({PointerEvent::Kind::Up, {screen.x, screen.y}});
  Run(kFrame);
  EXPECT_EQ(DefaultDevice().vibrations, std::vector<int>{50});
}

}  // namespace
}  // namespace paddock::test
