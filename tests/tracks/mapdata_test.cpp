/*
 * Checks how MapData and MagaHores properties map to keys in the saved store. Each property reads
 * and writes through a key made of a name and a suffix: the track's MapName for track values, the
 * track object's name plus the mega horse's name for mega horse values. The tests compare what a
 * property returns with what the store holds under the literal key, in both directions. A missing
 * key yields a default, and reading it leaves the store as it was.
 */
#include <functional>

#include "support/GameFixture.h"

namespace paddock::test {
namespace {

class MapDataTest : public GameFixture {};

TEST_F(MapDataTest, NeverPlayedTrackReadsItsDefaultsAndCreatesNoKey) {
  StartGame();
  const MapData& d = track(1).mapData;
  // Counted before the reads, so that a getter which stored its default would show up as a larger
  // store.
  const size_t keysBefore = store.size();
  EXPECT_TRUE(d.ThisIslocked());
  EXPECT_EQ(d.TotalHores(), 1);
  EXPECT_EQ(d.CurrantLevel(), 1);
  EXPECT_EQ(static_cast<double>(d.MapRate()), 0.0);
  EXPECT_EQ(d.WasTargetLevel(), 1);
  EXPECT_EQ(d.TargetLevelIndex(), 0);
  EXPECT_EQ(d.CurrantSpeedBonus(), 5);
  EXPECT_EQ(d.CurrantSpeedBonus_Increse_Value(), 5);
  EXPECT_EQ(d.HoresEarnCoin(), d.StartingHoresEarning);
  EXPECT_EQ(store.size(), keysBefore) << "reading never writes";

  // A default that names a starting field follows that field.
  track(1).mapData.StartingHoresEarning = 77;
  EXPECT_EQ(d.HoresEarnCoin(), 77);
}

TEST_F(MapDataTest, TwoPropertiesUseKeysThatDifferFromTheirNames) {
  StartGame();
  MapData& d = track(0).mapData;
  d.CurrantSpeedBonus_sliderValue() = 40;
  d.CurrantSpeedBonus_StarSliderValue() = 3;
  // The fallback of -1 is a value the test never writes, so a missing key cannot pass for a stored
  // one.
  EXPECT_EQ(store.GetInt("Track1CurrantSpeedBonus_slider", -1), 40);
  EXPECT_EQ(store.GetInt("Track1CurrantSpeedBonus_StarValue", -1), 3);
  EXPECT_FALSE(store.HasKey("Track1CurrantSpeedBonus_sliderValue"));
}

TEST_F(MapDataTest, MegaHorseKeysUseTheTrackObjectNameAndFlagsNeedExactlyOne) {
  StartGame();
  MagaHores& m = track(0).mapData.MagaHoresList[0];
  m.CurrantValue() = 2;
  // The prefix is the object's name, Track1_obj, not the MapName Track1 used for the track's own
  // values.
  EXPECT_EQ(store.GetInt("Track1_objThunderCurrantValue", -1), 2);
  store.SetInt("Track1_objThunderIsClailed", 2);
  EXPECT_FALSE(m.IsClailed());
  store.SetInt("Track1ThisIslocked", 2);
  EXPECT_FALSE(track(0).mapData.ThisIslocked()) << "a flag stored as 2 reads false";
  // Zero collected out of zero needed counts as complete.
  m.UnloackValue = 0;
  store.SetInt("Track1_objThunderCurrantValue", 0);
  EXPECT_TRUE(m.IsComplete()) << "nothing to collect: complete from the start";
}

// The keys are kept between reads; a renamed track or mega horse must read and write under
// its new name at once, and a handle taken before the rename keeps its own key.
TEST_F(MapDataTest, KeysFollowARenameAtOnce) {
  StartGame();
  MapManagment& t = track(0);
  MapData& d = t.mapData;
  MagaHores& m = d.MagaHoresList[0];
  store.SetInt("Track1CurrantLevel", 4);
  store.SetInt("Track1_objThunderCurrantValue", 3);
  // These reads make the properties build their keys before the first rename, so a key kept too
  // long would be noticed below.
  ASSERT_EQ(d.CurrantLevel(), 4);
  ASSERT_EQ(m.CurrantValue(), 3);
  IntPref before = d.CurrantLevel();

  struct Rename {
    const char* what;
    std::function<void()> rename;
    const char* levelKey;  // where the track's level is read and written now
    const char* partsKey;  // where the mega horse's parts are
  };
  // The renames add up, each starting from the names the one before left behind. A new key starts
  // out missing, so the level reads 1 after the first step; the last step returns to
  // Track1CurrantLevel and finds the original 4 again.
  const Rename steps[] = {
      {"the track's MapName", [&] { d.MapName = "Meadow"; }, "MeadowCurrantLevel", "Track1_objThunderCurrantValue"},
      {"the track's object", [&] { t.gameObject()->name = "Meadow_obj"; }, "MeadowCurrantLevel",
       "Meadow_objThunderCurrantValue"},
      {"the mega horse", [&] { m.Name = "Storm"; }, "MeadowCurrantLevel", "Meadow_objStormCurrantValue"},
      {"the MapName back", [&] { d.MapName = "Track1"; }, "Track1CurrantLevel", "Meadow_objStormCurrantValue"},
  };
  int32_t n = 10;
  for (const Rename& step : steps) {
    step.rename();
    EXPECT_EQ(d.CurrantLevel(), store.GetInt(step.levelKey, 1)) << step.what;
    EXPECT_EQ(m.CurrantValue(), store.GetInt(step.partsKey, 0)) << step.what;
    // The numbers keep rising, 11 and 12 in the first step, 13 and 14 in the next, so a value left
    // by an earlier step cannot satisfy a later check.
    d.CurrantLevel() = ++n;
    m.CurrantValue() = ++n;
    EXPECT_EQ(store.GetInt(step.levelKey, -1), n - 1) << step.what;
    EXPECT_EQ(store.GetInt(step.partsKey, -1), n) << step.what;
  }
  EXPECT_EQ(before.key(), "Track1CurrantLevel") << "a handle keeps the key it was made with";
}

TEST_F(MapDataTest, ClaimedMegaHorseRunsAndCounts) {
  StartGame();
  MapManagment& t = track(0);
  t.GanaretMegaHores(1);
  Run(kFrame);
  // Claiming a mega horse raises the count itself, from 1 to 2, and puts the horse at the end of
  // the list.
  EXPECT_EQ(t.mapData.TotalHores(), 2);
  EXPECT_TRUE(t.mapData.MagaHoresList[1].IsClailed());
  EXPECT_EQ(t.mapData.AllHoresList.back()->gameObject()->tag, "Fast_horse");
  // These two only create horses; whoever wants a lasting one counted raises TotalHores
  // separately.
  t.GanaretHores();
  t.GanaretTempHores();
  EXPECT_EQ(t.mapData.TotalHores(), 2) << "the plain spawns leave the count alone";
}

}  // namespace
}  // namespace paddock::test
