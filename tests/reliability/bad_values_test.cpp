// A save edited by hand or damaged: the game starts, plays a minute, never crashes, never
// shows a negative coin total, keeps its horse count honest, and names the bad key once.
#include "platform/Log.h"
#include "platform/UI.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

// One row of the table: write damages a single stored value between two launches, and key is the
// text the second launch must have put in the log. The name becomes the test's name suffix.
struct BadValue {
  const char* name;
  std::function<void(PrefStore&)> write;
  // Not always a full key: the vector rows give the shared prefix Track1Horse_0, the waypoint row
  // gives just Track1, and the unknown tag row gives the stored value, Unicorn.
  const char* key;  // the key the log must name
};

// The TEST_F cases below share this fixture but run without a parameter, so they must not call
// GetParam().
class BadValueTest : public GameFixture, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadValueTest, GameStartsPlaysAndNamesTheKey) {
  // A first run gives the save its horses and snapshot.
  StartGame();
  GameManager::TotalCoins() = 1000;
  Run(5);
  world->Quit();
  // The first world has to be gone before the store is edited. A game still running holds its own
  // values and could write them over the bad one.
  world.reset();

  GetParam().write(store);
  // Capturing starts after the damage and before the second launch, so messages of the first run
  // cannot satisfy the check at the end, and those logged while loading are not missed.
  LogCapture log;
  StartGame(3);
  Run(60);
  EXPECT_GE(GameManager::TotalCoins(), 0);
  // A minus sign anywhere in the text fails, so the label is checked as the player sees it, apart
  // from the number behind it.
  EXPECT_EQ(ui().Main_Coin_txt->text.find('-'), std::string::npos) << ui().Main_Coin_txt->text;
  for (int i = 0; i < 2; ++i) {
    MapManagment& t = track(i);
    // Horse counts are compared on open tracks alone; a locked one is passed over.
    if (t.mapData.ThisIslocked()) continue;
    EXPECT_EQ(t.mapData.RegularHorseCount(), t.mapData.TotalHores()) << t.mapData.MapName;
  }
  EXPECT_TRUE(log.Contains(GetParam().key)) << "nothing logged about " << GetParam().key;
}

// The rows cover text that is no number, numbers out of range, and values stored under the wrong
// type, such as SetInt on the coin total that is otherwise written as text. The overflow row has
// twenty nines, more than even an unsigned 64-bit integer holds (18446744073709551615).
const BadValue kBadValues[] = {
    {"CoinsNotANumber", [](PrefStore& s) { s.SetString("TotalCoins", "lots"); }, "TotalCoins"},
    {"CoinsOverflow", [](PrefStore& s) { s.SetString("TotalCoins", "99999999999999999999"); }, "TotalCoins"},
    {"CoinsAsInteger", [](PrefStore& s) { s.SetInt("TotalCoins", 5); }, "TotalCoins"},
    {"CoinsNegative", [](PrefStore& s) { s.SetString("TotalCoins", "-5"); }, "TotalCoins"},
    {"TrackLevelLowest", [](PrefStore& s) { s.SetInt("Track1CurrantLevel", INT32_MIN); }, "Track1CurrantLevel"},
    {"NegativePrice", [](PrefStore& s) { s.SetInt("Track1LevelUpdateValue", -5); }, "Track1LevelUpdateValue"},
    {"RatingNotANumber", [](PrefStore& s) { s.SetString("Track1MapRate", "five stars"); }, "Track1MapRate"},
    {"RatingNaN", [](PrefStore& s) { s.SetString("Track1MapRate", "nan"); }, "Track1MapRate"},
    {"VectorMissingParts", [](PrefStore& s) { s.SetString("Track1Horse_0position", "(1.00, 2.00)"); }, "Track1Horse_0"},
    {"VectorGarbage", [](PrefStore& s) { s.SetString("Track1Horse_0TargetPosition", "\x01garbage"); }, "Track1Horse_0"},
    {"UnknownTag", [](PrefStore& s) { s.SetString("Track1Horse_0Tag", "Unicorn"); }, "Unicorn"},
    {"NegativeHorses", [](PrefStore& s) { s.SetInt("Track1TotalHores", -4); }, "Track1TotalHores"},
    {"AbsurdHorses", [](PrefStore& s) { s.SetInt("Track1TotalHores", 2'000'000'000); }, "Track1TotalHores"},
    {"HorsesAsFloat", [](PrefStore& s) { s.SetFloat("Track1TotalHores", 3.5f); }, "Track1TotalHores"},
    {"CameraViewOutOfRange", [](PrefStore& s) { s.SetInt("CameraView", 7); }, "CameraView"},
    {"CameraViewNegative", [](PrefStore& s) { s.SetInt("CameraView", -3); }, "CameraView"},
    {"LevelZero", [](PrefStore& s) { s.SetInt("LevelNo", 0); }, "LevelNo"},
    {"LevelNegative", [](PrefStore& s) { s.SetInt("LevelNo", -12); }, "LevelNo"},
    {"TutorialAbove", [](PrefStore& s) { s.SetInt("GameTutorial", 11); }, "GameTutorial"},
    {"TutorialBelow", [](PrefStore& s) { s.SetInt("GameTutorial", -1); }, "GameTutorial"},
    {"LevelAsFloat", [](PrefStore& s) { s.SetFloat("LevelNo", 2.0f); }, "LevelNo"},
    {"WaypointIndexOffCourse", [](PrefStore& s) { s.SetInt("Track1Horse_0TargetIndex", 99); }, "Track1"},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// row's name may hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Save, BadValueTest, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.name); });

// Several bad values are put in one save, so this also shows that repairing one does not hinder
// the others. The test above asks for survival and a message; this one pins the exact
// replacements.
TEST_F(BadValueTest, SafeValuesReplaceTheBadOnes) {
  StartGame();
  world->Quit();
  world.reset();
  store.SetInt("LevelNo", -3);
  store.SetInt("GameTutorial", 42);
  store.SetInt("Track1TotalHores", 1'000'000);
  store.SetString("TotalCoins", "-5");
  store.SetInt("Track1CurrantLevel", INT32_MIN);
  store.SetInt("Track1LevelUpdateValue", -5);
  StartGame();
  EXPECT_EQ(GameManager::LevelNo(), 1);
  // Out-of-range values go to the nearest end: 42 becomes 10 here, as -3 became 1 for the level
  // above.
  EXPECT_EQ(GameManager::GameTutorial(), 10);
  EXPECT_EQ(GameManager::TotalCoins(), 0);
  EXPECT_EQ(track().mapData.CurrantLevel(), 1);
  // A bad price has no nearest sensible end, so the track's own starting price is expected.
  EXPECT_EQ(track().mapData.LevelUpdateValue(), track().mapData.StartingLevelUpdateValue);
  // The sum is one horse to begin with, one for each target level and one for each mega horse.
  // With 3 target levels and 2 mega horses that makes 6.
  const int most = 1 + static_cast<int>(content.MapTargetLevelList.size() + content.tracks[0].megaHorses.size());
  EXPECT_EQ(track().mapData.TotalHores(), most) << "no more horses than a save can earn";
}

// A count cut back to every horse the track can earn grew past it: the target levels and
// mega horses still to come added theirs on top. It stays there however far the player goes.
TEST_F(BadValueTest, AHorseCountCutBackStaysWithinWhatTheTrackCanEverEarn) {
  StartGame();
  world->Quit();
  world.reset();
  store.SetInt("Track1TotalHores", 2'000'000'000);
  StartGame();
  MapManagment& t = track();
  const int most = 1 + static_cast<int>(content.MapTargetLevelList.size() + t.mapData.MagaHoresList.size());
  while (t.mapData.CurrantLevel() < content.MapTargetLevelList.back() + 1) t.LevelUp();
  // Claims every mega horse after the loop above has passed the last target level, so both sources
  // of extra horses are used up before the count is compared.
  for (int i = 0; i < static_cast<int>(t.mapData.MagaHoresList.size()); ++i) t.GanaretMegaHores(i);
  Run(1);
  EXPECT_LE(t.mapData.TotalHores(), most);
  EXPECT_EQ(t.mapData.RegularHorseCount(), t.mapData.TotalHores());
}

}  // namespace
}  // namespace paddock::test
