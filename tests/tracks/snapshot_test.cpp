/*
 * Checks how horses are written to the store and rebuilt from it when the game restarts. Positions
 * are saved as text with two decimals, under keys made of the track name and a horse number, and
 * read back with a mark telling whether the entry was there. The restart tests change a running
 * game or its store, call Restart and look at the horses the new run creates. TotalHores is stored
 * apart from these entries, so the two can disagree and loading has to cope with that.
 */
#include "boosts/Plus_2_Hores_Managment.h"
#include "support/GameFixture.h"
#include "tracks/SaveDataOnPause.h"

namespace paddock::test {
namespace {

TEST(VectorText, WritesTwoDecimalsAndReadsBothForms) {
  EXPECT_EQ(SaveDataOnPause::Vector3ToString({2.5f, 0, -3.25f}), "(2.50, 0.00, -3.25)");
  // A small negative value rounds to zero and loses its sign. The float nearest to 1.005 lies
  // slightly below it, which is why it becomes 1.00.
  EXPECT_EQ(SaveDataOnPause::Vector3ToString({-0.004f, 1.005f, 10}), "(0.00, 1.00, 10.00)");
  struct Case {
    const char* text;
    std::optional<Vector3> value;
  };
  // Brackets and spaces are optional and a fourth number is ignored. Too few numbers, words, an
  // overflowing number and nan all give no value rather than a partial vector.
  const Case cases[] = {
      {"(1.00, 2.00, 3.00)", Vector3{1, 2, 3}},
      {"1.00,2.00,3.00", Vector3{1, 2, 3}},
      {"( -1.5 ,  2 , 3.25 )", Vector3{-1.5f, 2, 3.25f}},
      {"(1, 2, 3, 4)", Vector3{1, 2, 3}},
      {"(1, 2)", std::nullopt},
      {"", std::nullopt},
      {"(a, b, c)", std::nullopt},
      {"(1e999, 0, 0)", std::nullopt},
      {"(nan, 0, 0)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SaveDataOnPause::TryStringToVector3(c.text), c.value);
  }
}

class SnapshotTest : public GameFixture {};

TEST_F(SnapshotTest, TemporaryHorsesTakeNoNumber) {
  StartGame();
  Plus_2_Hores_Managment::TimerCounter = 100;
  track().GanaretTempHores();  // B between A and C
  track().GanaretHores();
  Run(kFrame);
  SaveDataOnPause::SaveHoresList(track().mapData.AllHoresList, "Track1");
  // Horse A takes number 0 and C takes 1, although B stands between them in the list; numbering by
  // list position would have given C number 2.
  EXPECT_TRUE(store.HasKey("Track1Horse_1position"));
  EXPECT_FALSE(store.HasKey("Track1Horse_2position"));
  EXPECT_EQ(store.GetString("Track1Horse_1Tag"), "Hores");
  auto list = SaveDataOnPause::GetHoresList(2, "Track1");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].valid && list[1].valid);
  // The counter is static and would carry over into the next test.
  Plus_2_Hores_Managment::TimerCounter = 0;
}

TEST_F(SnapshotTest, MissingEntriesReadAsDefaultsAndAreMarked) {
  StartGame();
  auto list = SaveDataOnPause::GetHoresList(1, "Nowhere");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].T_Index, 0);
  EXPECT_EQ(list[0].Tag, "");
  // Index 0 and an empty tag alone look like ordinary values; the mark is what tells a missing
  // entry apart.
  EXPECT_FALSE(list[0].valid);
}

class RestartTest : public GameFixture {};

TEST_F(RestartTest, EveryRegularHorseComesBackWhereItWas) {
  StartGame();
  MapManagment& t = track();
  GameManager::TotalCoins() = 1'000'000'000;
  for (int i = 0; i < 9; ++i) t.LevelUp();  // target levels 5 and 10: two more horses
  t.mapData.MagaHoresList[0].CurrantValue() = 3;
  t.GanaretMegaHores(0);  // a Big_horse
  Plus_2_Hores_Managment::TimerCounter = 100;
  t.GanaretTempHores();
  for (int i = 0; i < 3; ++i) {  // and a few more through the levels
    t.mapData.TotalHores() += 1;
    t.GanaretHores();
  }
  // Lets the horses spread out along the track, so that one put back at the start would fail the
  // comparison.
  Run(20);
  // One starting horse, two from the target levels, one mega horse and three added by hand make 7;
  // the temporary one is not counted.
  ASSERT_EQ(t.mapData.TotalHores(), 7);
  ASSERT_EQ(t.mapData.RegularHorseCount(), 7);

  struct Saved {
    Vector3 pos, target, euler;
    int index;
    std::string tag;
  };
  std::vector<Saved> before;
  // Temporary horses are left out, as they are in the saved numbering, so that position i here
  // matches horse i after the restart.
  for (HoresController* h : t.mapData.AllHoresList)
    if (!h->TempHores)
      before.push_back({h->transform().position(), h->Currat_target_pos(), h->transform().eulerAngles(),
                        h->poscounter(), h->gameObject()->tag});

  Restart();
  Plus_2_Hores_Managment::TimerCounter = 0;
  MapManagment& again = track();
  ASSERT_EQ(again.mapData.AllHoresList.size(), before.size()) << "the temporary horse does not come back";
  EXPECT_EQ(again.mapData.TotalHores(), 7);
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "horse " << i);
    HoresController* h = again.mapData.AllHoresList[i];
    EXPECT_FALSE(h->TempHores);
    // Two decimals lose up to 0.005 on each axis, which the tolerance of 0.011 covers.
    EXPECT_TRUE(Approximately(h->transform().position(), before[i].pos, 0.011f));
    EXPECT_TRUE(Approximately(h->Currat_target_pos(), before[i].target, 0.011f));
    // Compared as rotations, since different Euler angles can describe the same one.
    EXPECT_LT(Quaternion::Angle(h->transform().rotation(), Quaternion::Euler(before[i].euler)), 0.1f);
    EXPECT_EQ(h->poscounter(), before[i].index);
    EXPECT_EQ(h->gameObject()->tag, before[i].tag);
  }
  // The mega horse was created after the starting horse and the two from target levels, hence
  // index 3.
  EXPECT_EQ(again.mapData.AllHoresList[3]->gameObject()->tag, "Big_horse");
}

TEST_F(RestartTest, ACountAheadOfTheSnapshotSpawnsTheMissingHorseAtTheGate) {
  StartGame();
  // Raises the count without creating a horse, so loading has to make up the difference.
  track().mapData.TotalHores() = 3;  // raised, then the process died before a save
  Restart();
  EXPECT_EQ(track().mapData.RegularHorseCount(), 3);
}

TEST_F(RestartTest, ATagWithNoTemplateRunsAsAPlainHorse) {
  StartGame();
  Restart();
  store.SetString("Track1Horse_0Tag", "Unicorn");
  Restart();
  ASSERT_EQ(track().mapData.AllHoresList.size(), 1u);
  EXPECT_EQ(track().mapData.AllHoresList[0]->gameObject()->tag, "Hores");
}

TEST_F(RestartTest, StageFiveWaitsForTheCollectionPanelToClose) {
  StartGame();
  GameManager::GameTutorial() = 5;
  track().mapData.CurrantSpeedBonus_sliderValue() = 100;
  // A newly created object is active, so the panel counts as open and holds the stage at 5
  // although the progress is already 100.
  ui().Collaction_pnl = world->CreateObject("Collaction_pnl");
  Run(0.5);
  EXPECT_EQ(GameManager::GameTutorial(), 5);
  ui().Collaction_pnl->SetActive(false);
  Run(kFrame);
  EXPECT_EQ(GameManager::GameTutorial(), 6);
  EXPECT_TRUE(ui().Hand->activeSelf());
}

TEST_F(RestartTest, FirstRunOwnsOnlyTheFirstTrack) {
  StartGame();
  EXPECT_TRUE(track(0).gameObject()->activeSelf());
  EXPECT_FALSE(track(1).gameObject()->activeSelf());
  EXPECT_EQ(track(0).mapData.AllHoresList.size(), 1u);
  EXPECT_EQ(store.GetInt("Track1TotalHores", -1), 1);
  // The panel may be absent altogether, which passes just like a hidden one.
  EXPECT_FALSE(ui().WelComeBack_pnl && ui().WelComeBack_pnl->activeSelf());
}

}  // namespace
}  // namespace paddock::test
