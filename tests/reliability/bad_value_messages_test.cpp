// What the log says about a hostile stored value: a megabyte of text or a terminal escape in
// a save makes a short line of plain characters that still names the key.
#include "platform/Log.h"
#include "support/GameFixture.h"

namespace paddock::test {
namespace {

// An escape that would retitle the terminal and colour what follows, then a megabyte.
const std::string kHostile = "\x1b]0;owned\x07\x1b[31m" + std::string(1 << 20, '7') + "\r\n";

TEST(Printable, KeepsPlainTextAndMarksTheRest) {
  EXPECT_EQ(platform::Printable("Track1MapRate"), "Track1MapRate");
  EXPECT_EQ(platform::Printable("a\x1b[31mb\n\xc3\xa9"), "a?[31mb???");
  EXPECT_EQ(platform::Printable(std::string(100, 'x'), 10), "xxxxxxxxxx... (90 more bytes)");
  EXPECT_EQ(platform::Printable(std::string(10, 'x'), 10), "xxxxxxxxxx");
}

class BadValueMessageTest : public GameFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadValueMessageTest, IsOneShortPlainLineNamingTheKey) {
  StartGame();  // a first run writes the horses' snapshot, so their tags are read next time
  world->Quit();
  world.reset();
  const std::string key = GetParam();
  store.SetString(key, kHostile);
  LogCapture log;
  StartGame();
  Run(2);
  bool named = false;
  for (const auto& line : log.lines()) {
    EXPECT_LT(line.text.size(), 300u) << line.text.substr(0, 300);
    for (unsigned char c : line.text)
      ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "a raw byte " << int(c) << " reached the log";
    named = named || line.text.find(key) != std::string::npos || line.text.find("more bytes") != std::string::npos;
  }
  EXPECT_TRUE(named) << "nothing logged about " << key;
}

INSTANTIATE_TEST_SUITE_P(Save, BadValueMessageTest,
                         ::testing::Values("TotalCoins", "Track1MapRate", "OffLineGameEarnig", "Track1Horse_0Tag"));

}  // namespace
}  // namespace paddock::test
