// A content folder broken by a modder, through the real program: the run is refused at start
// with exit code 2 and one message that names the file, the field and the problem. The
// loader's own table (tests/scenes/content_test.cpp) covers each field; this checks that the
// refusal reaches the command line whole, whatever the kind of damage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "reliability/CrashHarness.h"

namespace paddock::reliability {
namespace {

namespace fs = std::filesystem;

struct Damage {
  const char* file;  // game.json or settings.json
  std::string find;  // replaced by `replace`; empty: the file is removed
  std::string replace;
  std::string message;  // what stderr must hold
};

TEST(BadContent, TheProgramRefusesItWithExitCodeTwoAndSaysWhere) {
  const std::string source = PADDOCK_SOURCE_DIR "/content";
  const Damage cases[] = {
      {"game.json", "", "", "game.json"},
      {"settings.json", "", "", "settings.json"},
      {"game.json", "\"MapTargetLevelList\": [5,", "\"MapTargetLevelList\": [5,,", "game.json: line 2"},
      {"game.json",
       "\"MapTargetLevelList\": [5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 165, 180, "
       "200, "
       "225, 250, 275, 300, 350, 400, 450, 500],",
       "", "game.json: MapTargetLevelList: missing field"},
      {"game.json", "\"StartingHoresEarning\": 1,", "\"StartingHoresEarning\": \"1\",",
       "game.json: tracks[0].StartingHoresEarning: expected a whole number"},
      {"game.json", "\"StartingHoresEarning\": 1,", "\"StartingHoresEarning\": 1e309,",
       "game.json: malformed JSON: number overflow"},
      {"settings.json", "\"fillRate\": 0.9,", "\"fillRate\": 7,", "settings.json: fillRate: must be at most 1"},
      {"settings.json", "\"fillRate\": 0.9,", "", "settings.json: fillRate: missing field"},
      // A name is part of every key built from it: a megabyte of it once cost a gigabyte a second.
      {"game.json", "\"MapName\": \"Green Meadow\"", "\"MapName\": \"" + std::string(1 << 20, 'M') + "\"",
       "game.json: tracks[0].MapName: is 1048576 bytes long, at most 256"},
  };
  const std::string root = MakeTempDir("paddock-bad-content");
  for (const Damage& d : cases) {
    SCOPED_TRACE(std::string(d.file) + ": " + (d.find.empty() ? "removed" : d.find + " -> " + d.replace));
    const std::string dir = root + "/content";
    fs::remove_all(dir);
    fs::copy(source, dir);
    const std::string path = dir + "/" + d.file;
    if (d.find.empty()) {
      fs::remove(path);
    } else {
      std::string text = ReadFile(path);
      const size_t at = text.find(d.find);
      ASSERT_NE(at, std::string::npos) << "the shipped file changed; update the case";
      text.replace(at, d.find.size(), d.replace);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    const std::string command = std::string(PADDOCK_BINARY) + " --headless --seconds 5 --data-dir " + root +
                                "/data --content " + dir + " 2>&1 >/dev/null";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) err.append(buf, n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << "the program died: " << err;
    EXPECT_EQ(WEXITSTATUS(status), 2) << err;
    EXPECT_NE(err.find(d.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    EXPECT_FALSE(fs::exists(root + "/data/prefs.db")) << "a refused start writes no save";
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace paddock::reliability
