/*
 * Pins down the typed preference handles: their defaults, their stored forms, their arithmetic
 * limits and what they make of unreadable text. The fixture installs an in-memory store for the
 * length of one test, so a handle built from just a key reaches it, while the tests also write to
 * and inspect the store directly. Two tests replay a list of changes and compare a handle on a
 * shared PrefKey with one built from text after each step, so anything stale on the key shows up
 * as a difference. Those steps build on one another, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/MemoryPrefStore.h"
#include "platform/StoredValue.h"

using namespace platform;

namespace {

class StoredValueTest : public ::testing::Test {
 protected:
  MemoryPrefStore store;
  // Must stay below the store: members are destroyed in reverse order, so the installation ends
  // while the store still exists.
  ScopedPrefs scoped{store};
};

TEST_F(StoredValueTest, NeverWrittenKeysReadTheirDefaults) {
  EXPECT_EQ(IntPref("a", 7).get(), 7);
  EXPECT_EQ(IntPref("a").get(), 0);
  EXPECT_EQ(FloatPref("a", 2.5f).get(), 2.5f);
  EXPECT_TRUE(FlagPref("a", true).get());
  EXPECT_FALSE(FlagPref("a", false).get());
  EXPECT_EQ(CoinsPref("a", 8).get(), 8);
  EXPECT_EQ(RatingPref("a", 0).get(), 0.0);
  EXPECT_TRUE(MusicPref("a", true).get());
  EXPECT_EQ(TextPref("a", "No").get(), "No");
  EXPECT_EQ(TextPref("a").get(), "");
  EXPECT_FALSE(HasKey("a"));
  EXPECT_EQ(store.size(), 0u) << "reading must not create keys";
}

// A handle on a shared key remembers its entry, yet reads exactly what a handle by text reads
// through every change of the entry, the store's keys, and the store itself.
TEST_F(StoredValueTest, AKeptKeyReadsWhatALookUpReadsThroughEveryChange) {
  // One key lives through the whole list, so whatever it remembers after one step is carried into
  // the next.
  auto key = std::make_shared<const PrefKey>("level");
  auto other = std::make_unique<MemoryPrefStore>();
  // Declared after the second store so that it is destroyed first and never leaves a dead store
  // installed.
  std::unique_ptr<ScopedPrefs> switched;
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"absent", [] {}},
      {"written", [] { IntPref("level") = 3; }},
      {"rewritten in place", [] { IntPref("level") = 4; }},
      {"another key added", [] { IntPref("other") = 1; }},
      {"its key deleted", [&] { store.DeleteKey("level"); }},
      {"written again", [] { IntPref("level") = 5; }},
      {"another kind under the key", [&] { store.SetString("level", "5"); }},
      {"everything deleted", [&] { store.DeleteAll(); }},
      {"another store installed",
       [&] {
         // The first store is empty by now, so a key still tied to it would give the default 1
         // instead of 9.
         other->SetInt("level", 9);
         switched = std::make_unique<ScopedPrefs>(*other);
       }},
      {"that store replaced by a copy of itself, then written",
       [&] {
         // Assigning the copy replaces the contents while the store keeps its address, so the
         // address alone can't tell a key that its entry is out of date. The write of 10 then
         // separates the new entry from the old 9.
         MemoryPrefStore copy(*other);
         *other = copy;
         other->SetInt("level", 10);
       }},
      {"the first store back", [&] { switched.reset(); }},
  };
  for (const Step& step : steps) {
    step.change();
    // The default 1 is a number no step stores under this key, so falling back to it can't pass
    // for a stored value. The flag's default is true for the same reason: the stored integers here
    // all read as false.
    EXPECT_EQ(IntPref(key, 1).get(), IntPref("level", 1).get()) << step.what;
    EXPECT_EQ(FlagPref(key, true).get(), FlagPref("level", true).get()) << step.what;
  }
  // Writes through a kept key land under its text.
  IntPref(key, 0) = 12;
  EXPECT_EQ(IntPref("level").get(), 12);
  EXPECT_EQ(IntPref(key, 0).key(), "level");
}

// A coin total or a rating decoded from text is kept on the key until anything is written:
// through every change a kept key's read gives what a fresh look-up and decode gives, for
// both kinds read in turn through the one key.
TEST_F(StoredValueTest, ADecodedNumberIsWhatAFreshReadDecodesThroughEveryChange) {
  auto key = std::make_shared<const PrefKey>("total");
  auto other = std::make_unique<MemoryPrefStore>();
  std::unique_ptr<ScopedPrefs> switched;
  // Holds a culture across steps: one step sets it and the next one resets it, so the same text is
  // read under both with no write between.
  std::unique_ptr<ScopedCulture> culture;
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"absent", [] {}},
      {"written by a handle", [] { CoinsPref("total", 0) = 120; }},
      {"read again, nothing written", [] {}},
      {"rewritten in place by the store", [&] { store.SetString("total", "4500"); }},
      {"another key written", [] { CoinsPref("other", 0) = 1; }},
      {"a fraction in the device's form", [&] { store.SetString("total", "1,5"); }},
      {"the culture changed, nothing written", [&] { culture = std::make_unique<ScopedCulture>("de-DE"); }},
      {"the culture back", [&] { culture.reset(); }},
      {"blanks around a number", [&] { store.SetString("total", " 77 "); }},
      {"unreadable text", [&] { store.SetString("total", "77 coins"); }},
      {"another kind under the key", [&] { store.SetInt("total", 5); }},
      {"written again", [] { CoinsPref("total", 0) = -3; }},
      {"its key deleted", [&] { store.DeleteKey("total"); }},
      {"another store installed",
       [&] {
         other->SetString("total", "9");
         switched = std::make_unique<ScopedPrefs>(*other);
       }},
      {"the first store back",
       [&] {
         // The first store's "total" was deleted earlier, so after the switch back both handles
         // must give their defaults. A key that held on to 31 would fail here.
         CoinsPref("total", 0) = 31;  // written in the other store
         switched.reset();
       }},
  };
  for (const Step& step : steps) {
    step.change();
    for (int pass = 0; pass < 2; ++pass) {  // the second read comes through what the first kept
      // The two kinds use different defaults so that a result kept for one and handed to the other
      // is noticed: "77 coins" must give -1 here and -2 for the rating.
      EXPECT_EQ(CoinsPref(key, -1).get(), CoinsPref("total", -1).get()) << step.what;
      EXPECT_EQ(RatingPref(key, -2).get(), RatingPref("total", -2).get()) << step.what;
    }
  }
}

// The simulator skips a look at the game while the store's values version stays put: every
// write and removal must move it, and no read may.
TEST_F(StoredValueTest, EveryWriteMovesTheValuesVersionAndNoReadDoes) {
  store.SetInt("level", 1);
  struct Step {
    const char* what;
    std::function<void()> apply;
    bool moves;
  };
  // "other" is added, removed, then removed again, which makes the second removal one of an absent
  // key. Writing 2 twice shows that a write counts even when the value is unchanged.
  const Step steps[] = {
      {"a read", [] { (void)IntPref("level").get(); }, false},
      {"a read of an absent key", [] { (void)IntPref("nothing", 3).get(); }, false},
      {"a new key", [&] { store.SetInt("other", 1); }, true},
      {"a value rewritten", [&] { store.SetInt("level", 2); }, true},
      {"the same value written again", [&] { store.SetInt("level", 2); }, true},
      {"another kind under a key", [&] { store.SetString("level", "2"); }, true},
      {"a key removed", [&] { store.DeleteKey("other"); }, true},
      {"an absent key removed", [&] { store.DeleteKey("other"); }, false},
      {"everything removed", [&] { store.DeleteAll(); }, true},
      {"replaced by a copy", [&] { store = MemoryPrefStore(store); }, true},
  };
  for (const Step& step : steps) {
    // Taken anew for each step and compared only for equality, so the test asks that the version
    // differ, not that it grow.
    const uint64_t before = store.valuesVersion();
    step.apply();
    EXPECT_NE(store.valuesVersion(), 0u) << step.what;
    EXPECT_EQ(store.valuesVersion() != before, step.moves) << step.what;
  }
  // Both stores are empty at this point, so equal contents must not lead to equal versions.
  MemoryPrefStore other;
  EXPECT_NE(other.valuesVersion(), store.valuesVersion()) << "two stores never share a version";
}

TEST_F(StoredValueTest, EncodingsAreTheStoredForms) {
  // The default passed is the opposite of the value written, so it can't be mistaken for the
  // result.
  FlagPref("flag", false) = true;
  EXPECT_EQ(*store.Find("flag"), PrefValue(int32_t{1}));
  FlagPref("flag", true) = false;
  EXPECT_EQ(*store.Find("flag"), PrefValue(int32_t{0}));

  // Nine billion is beyond the 32-bit integer kind, whose largest value is 2147483647; totals are
  // stored as decimal text instead.
  CoinsPref("coins", 8) = 9'000'000'000;
  EXPECT_EQ(*store.Find("coins"), PrefValue(std::string("9000000000")));
  EXPECT_EQ(CoinsPref("coins", 8).get(), 9'000'000'000);
  CoinsPref("coins", 8) = -42;
  EXPECT_EQ(*store.Find("coins"), PrefValue(std::string("-42")));

  MusicPref("music", true) = false;
  EXPECT_EQ(*store.Find("music"), PrefValue(0.0f));
  MusicPref("music", false) = true;
  EXPECT_EQ(*store.Find("music"), PrefValue(1.0f));

  // The last rating has 16 significant digits. Text cut to 15 digits is off by about 5e-15 and
  // passes, while 14 digits would be off by about 4.5e-14 and fail.
  for (double rating : {0.0, 1.25, 3.5, 5.0, 4.123456789012345}) {
    RatingPref("rate", 0) = rating;
    EXPECT_NEAR(RatingPref("rate", 0).get(), rating, 1e-14);
  }
  RatingPref("rate", 0) = 1.25;
  EXPECT_EQ(*store.Find("rate"), PrefValue(std::string("1.25")));
}

TEST_F(StoredValueTest, FlagsAndMusicAreTrueOnlyForExactlyOne) {
  // The number 1 counts only in the handle's own kind: integer 1 is true for the flag alone, float
  // 1 for the music alone, and the text "1" for neither.
  struct Case {
    PrefValue stored;
    bool flag;
    bool music;
  } cases[] = {
      {int32_t{1}, true, false},  {int32_t{0}, false, false},
      {int32_t{2}, false, false}, {int32_t{-1}, false, false},
      {1.0f, false, true},        {0.5f, false, false},
      {2.0f, false, false},       {std::string("1"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.stored.index());
    store.Set("k", c.stored);
    // A key of another kind reads as absent: then the default decides.
    EXPECT_EQ(FlagPref("k", false).get(), c.flag);
    EXPECT_EQ(MusicPref("k", false).get(), c.music);
  }
  // With the default false used above, a 2 treated as absent would look the same as a 2 read as
  // false. The default true tells them apart.
  store.Set("k", int32_t{2});
  EXPECT_FALSE(FlagPref("k", true).get()) << "a stored 2 is not true, whatever the default";
}

TEST_F(StoredValueTest, CoinArithmeticSaturatesInsteadOfWrapping) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  CoinsPref coins("coins", 8);
  // Nothing is stored yet, so the sum starts from the handle's default: 8 + 100 = 108.
  coins += 100;
  EXPECT_EQ(coins.get(), 108);
  coins -= 8;
  EXPECT_EQ(coins.get(), 100);
  coins = kMax - 1;
  // The exact sum would be four past the maximum, so the result stops at the maximum.
  coins += 5;
  EXPECT_EQ(coins.get(), kMax);
  coins = kMin + 1;
  coins -= 5;
  EXPECT_EQ(coins.get(), kMin);
  coins = 0;
  // The exact result is 2^63, one more than the maximum. Negating the operand and then adding
  // would already overflow.
  coins -= kMin;  // the one subtraction whose exact result does not fit
  EXPECT_EQ(coins.get(), kMax);

  IntPref count("count");
  count = std::numeric_limits<int32_t>::max();
  ++count;
  EXPECT_EQ(count.get(), std::numeric_limits<int32_t>::max());
  count = std::numeric_limits<int32_t>::min();
  --count;
  // A further subtraction at the lower limit must stay there too, not only the single step before
  // it.
  count -= 10;
  EXPECT_EQ(count.get(), std::numeric_limits<int32_t>::min());
}

TEST_F(StoredValueTest, EveryUseGoesToTheStore) {
  IntPref a("level", 1);
  IntPref b("level", 1);
  // Starts from the default 1 and stores 3, which the other handle then reads in place of its own
  // default.
  a += 2;
  EXPECT_EQ(b.get(), 3);
  store.SetInt("level", 10);
  EXPECT_EQ(static_cast<int32_t>(a), 10);
  FloatPref progress("p");
  progress += 20;
  progress += 0.5f;
  // 20 and 20.5 are exact in binary floating point, so plain equality is sound here.
  EXPECT_EQ(progress.get(), 20.5f);
}

TEST_F(StoredValueTest, AssigningOneHandleToAnotherCopiesTheValue) {
  IntPref("from", 0) = 5;
  IntPref to("to", 0);
  // Assignment writes the source's current value under the target's own key; it does not make the
  // target point at "from".
  to = IntPref("from", 0);
  EXPECT_EQ(to.key(), "to");
  EXPECT_EQ(store.GetInt("to"), 5);
  TextPref text("t");
  text = std::string("Yes");
  text = "Yes";
  EXPECT_EQ(store.GetString("t"), "Yes");
}

TEST_F(StoredValueTest, UnreadableNumbersGiveTheDefaultAndAreLoggedOnce) {
  // Must exist before the reads below, since they are what produces the messages.
  LogCapture log;
  store.SetString("coinsX", "12abc");
  store.SetString("rateX", "five");
  // Twenty digits, past the 64-bit maximum of 9223372036854775807. Unlike arithmetic, reading does
  // not saturate: the text counts as unreadable and gives the default.
  store.SetString("bigX", "99999999999999999999");
  EXPECT_EQ(CoinsPref("coinsX", 8).get(), 8);
  // Repeated through a new handle, so the single message counted below can't depend on one
  // handle's own memory.
  EXPECT_EQ(CoinsPref("coinsX", 8).get(), 8);
  EXPECT_EQ(CoinsPref("bigX", 8).get(), 8);
  EXPECT_EQ(RatingPref("rateX", 0).get(), 0.0);
  EXPECT_EQ(log.CountContaining("\"coinsX\""), 1u);
  EXPECT_TRUE(log.Contains("\"bigX\"", LogSeverity::Error));
  EXPECT_TRUE(log.Contains("\"rateX\"", LogSeverity::Error));
}

TEST_F(StoredValueTest, RatingUsesTheDeviceCultureAndSurvivesAChangeOfIt) {
  {
    ScopedCulture german("de-DE");
    RatingPref("rate", 0) = 2.75;
    EXPECT_EQ(*store.Find("rate"), PrefValue(std::string("2,75")));
    EXPECT_EQ(RatingPref("rate", 0).get(), 2.75);
  }
  ScopedCulture american("en-US");
  RatingPref("rate2", 0) = 2.75;
  EXPECT_EQ(*store.Find("rate2"), PrefValue(std::string("2.75")));
  {
    // Nested inside the American scope, so it is undone first. A point groups thousands in German,
    // so a plain parse could turn "2.75" into 275.
    ScopedCulture german("de-DE");
    EXPECT_EQ(RatingPref("rate2", 0).get(), 2.75) << "a \".\" save read under a \",\" culture";
  }
}

}  // namespace
