/*
 * Checks the typed handles over the preference store: the default each gives when nothing is
 * stored, and the key and value kind each writes. The fixture routes the handles to an in-memory
 * store, which the tests then read directly by key. A separate test covers the text comparison
 * used for names.
 */
#include <gtest/gtest.h>

#include "core/PrefKeys.h"
#include "platform/MemoryPrefStore.h"

using namespace platform;
namespace keys = paddock::keys;

namespace {

class PrefKeysTest : public ::testing::Test {
 protected:
  MemoryPrefStore store;
  ScopedPrefs scoped{store};
};

TEST_F(PrefKeysTest, AFreshInstallationReadsTheDefaults) {
  EXPECT_EQ(keys::TotalCoins().get(), 8);
  EXPECT_EQ(keys::LevelNo().get(), 1);
  EXPECT_EQ(keys::TargetLevelNo().get(), 1);
  EXPECT_EQ(keys::LevelPrograss().get(), 0.0f);
  EXPECT_EQ(keys::LevelPrograssValue().get(), 5);
  EXPECT_EQ(keys::GameTutorial().get(), 0);
  EXPECT_EQ(keys::GiftBoxCounter().get(), 0);
  EXPECT_TRUE(keys::Sound().get());
  EXPECT_TRUE(keys::Music().get());
  EXPECT_TRUE(keys::VibrationOn().get());
  EXPECT_EQ(keys::CameraView().get(), 0);
  EXPECT_EQ(keys::PrivacyAccepted().get(), "No");
  EXPECT_EQ(keys::Android_UpdateLink().get(), "");
  EXPECT_EQ(keys::Ios_UpdateLink().get(), "");
  EXPECT_FALSE(HasKey(keys::kOffLineGameEarnig));
  // Reading a default must not write it, so the store is still empty after all these reads.
  EXPECT_EQ(store.size(), 0u);
}

TEST_F(PrefKeysTest, EachHandleWritesItsOwnKeyInItsOwnKind) {
  // The += starts from the default of 8, hence the - 8. The total of 9000000000 does not fit 32
  // bits, and the store holds it as text.
  keys::TotalCoins() += 9'000'000'000 - 8;
  keys::LevelNo() += 1;
  keys::LevelPrograss() += 20;
  keys::Sound() = false;
  keys::Music() = false;
  keys::PrivacyAccepted() = "Yes";
  EXPECT_EQ(store.GetString("TotalCoins"), "9000000000");
  EXPECT_EQ(store.GetInt("LevelNo"), 2);
  EXPECT_EQ(store.GetFloat("LevelPrograss"), 20.0f);
  // The two switches differ in kind: one is kept as an integer, the other as a float, and
  // PrefValue compares the kind too.
  EXPECT_EQ(*store.Find("Sound"), PrefValue(int32_t{0}));
  EXPECT_EQ(*store.Find("Music"), PrefValue(0.0f));
  EXPECT_EQ(store.GetString("PrivacyAccepted"), "Yes");
}

TEST_F(PrefKeysTest, TrackKeysAreThePrefixAndTheSuffixWithNothingBetween) {
  const std::string mapName = "Desert";
  FlagPref(mapName + keys::track::kThisIslocked, true) = false;
  EXPECT_TRUE(store.HasKey("DesertThisIslocked"));
  store.SetInt("DesertThisIslocked", 2);
  EXPECT_FALSE(FlagPref(mapName + keys::track::kThisIslocked, true).get()) << "a locked flag of 2 reads as owned";
  EXPECT_STREQ(keys::track::kCurrantSpeedBonus_slider, "CurrantSpeedBonus_slider");
  EXPECT_STREQ(keys::track::kCurrantSpeedBonus_StarValue, "CurrantSpeedBonus_StarValue");
  EXPECT_STREQ(keys::mega::kIsClailed, "IsClailed");
}

// Names are compared by their first and last words: every length, with one byte changed at
// every place, must still read as different, and an equal copy as the same.
TEST(SameTextTest, EveryLengthAndEveryDifferingByte) {
  for (size_t n = 0; n <= 20; ++n) {
    const std::string a(n, 'k');
    // The copy has its own buffer, so equality cannot come from comparing the same pointer.
    EXPECT_TRUE(keys::SameText(a, std::string(a))) << n;
    EXPECT_FALSE(keys::SameText(a, a + "k")) << n;
    // At length 20, bytes 8 to 11 lie in neither the first nor the last eight, so a difference
    // there must be found as well.
    for (size_t at = 0; at < n; ++at) {
      std::string b = a;
      b[at] = 'q';
      EXPECT_FALSE(keys::SameText(a, b)) << n << " at " << at;
    }
  }
}

}  // namespace
