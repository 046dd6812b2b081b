// The layering check that CI runs over the tree: the tree passes it, and each arrow the
// README forbids fails it, named by file and line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/Command.h"

namespace fs = std::filesystem;

namespace {

// What one run of the script gave: its exit status, and its normal and error output merged into
// one text.
struct CheckResult {
  int exitCode;
  std::string out;
};

// The script takes the tree to check as its argument, so the same rules run over the real tree and
// over a scratch one.
CheckResult CheckIncludes(const fs::path& root) {
  // The quotes keep a path with spaces in one argument. Error output is redirected so that a
  // script that fails to start leaves its message in the result too.
  std::string cmd = std::string(PADDOCK_SOURCE_DIR) + "/scripts/check-includes '" + root.string() + "' 2>&1";
  const paddock::test::CommandRun r = paddock::test::RunCommand(cmd);
  return {r.exitCode, r.out};
}

TEST(IncludeLayering, ShippedTreeKeepsIt) {
  CheckResult r = CheckIncludes(PADDOCK_SOURCE_DIR);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // A passing run must also be silent, so a warning printed with exit code 0 fails here.
  EXPECT_EQ(r.out, "");
}

// A file path relative to the tree's root, the exact include text to put in it, and the verdict
// expected for that pair.
struct IncludeCase {
  const char* file;
  const char* line;
  bool allowed;
};

// clang-format off
const IncludeCase kCases[] = {
    // down the layers, and sideways inside one
    {"app/main.cpp",            "#include \"app/lib/Sim.h\"",                 true},
    {"app/lib/Window.cpp",      "#include \"platform/sdl/Video.h\"",          true},
    {"app/lib/Session.cpp",     "#include \"platform/sqlite/SqlitePrefStore.h\"", true},
    {"scenes/Content.cpp",      "#include \"ui/UiManager.h\"",                true},
    {"core/GameManager.cpp",    "#include \"ui/UiManager.h\"",                true},
    {"race/Horse.cpp",          "#include \"platform/World.h\"",              true},
    {"platform/sdl/Video.cpp",  "#include \"platform/World.h\"",              true},
    {"platform/web/Gl.cpp",     "#include \"platform/UI.h\"",                 true},
    {"ui/Panel.cpp",            "#include \"Beside.h\"",                      true},
    // up the layers
    {"platform/World.cpp",      "#include \"core/GameManager.h\"",            false},
    {"core/GameManager.cpp",    "#include \"scenes/Content.h\"",              false},
    {"ads/Ads.cpp",             "#include \"app/lib/Report.h\"",              false},
    {"scenes/GameScene.cpp",    "#include \"app/lib/Session.h\"",             false},
    {"platform/sdl/Video.cpp",  "#include \"ui/UiManager.h\"",                false},
    // a backend from anywhere but app/
    {"platform/Audio.cpp",      "#include \"platform/sdl/Mixer.h\"",          false},
    {"ui/Setting.cpp",          "#include \"platform/sqlite/SqlitePrefStore.h\"", false},
    {"scenes/GameScene.cpp",    "#include \"platform/web/Canvas.h\"",         false},
    {"platform/sdl/Video.cpp",  "#include \"platform/sqlite/RedoLog.h\"",     false},
    // the browser build implements the desktop window's headers, and only those
    {"platform/web/Video.cpp",  "#include \"platform/sdl/Video.h\"",          true},
    {"platform/sdl/Video.cpp",  "#include \"platform/web/GlRenderer.h\"",     false},
    {"platform/web/Save.cpp",   "#include \"platform/sqlite/RedoLog.h\"",     false},
    // outside libraries, each in its own folder
    {"platform/sdl/Video.cpp",  "#include <SDL.h>",                           true},
    {"platform/sdl/Text.cpp",   "#include <SDL2/SDL_ttf.h>",                  true},
    {"platform/sqlite/Db.cpp",  "#include <sqlite3.h>",                       true},
    {"platform/web/Gl.cpp",     "#include <emscripten/html5.h>",              true},
    {"platform/web/Gl.cpp",     "#include <GLES3/gl3.h>",                     true},
    {"scenes/Content.cpp",      "#include <nlohmann/json.hpp>",               true},
    {"app/lib/Report.cpp",      "#include <nlohmann/json.hpp>",               true},
    {"tests/ui/ui_test.cpp",    "#include <SDL.h>",                           true},
    {"core/GameManager.cpp",    "#include <SDL.h>",                           false},
    {"race/Horse.h",            "  #  include <SDL_mixer.h>",                 false},
    {"app/lib/Window.cpp",      "#include <SDL2/SDL.h>",                      false},
    {"platform/Prefs.cpp",      "#include <sqlite3.h>",                       false},
    {"platform/sdl/Video.cpp",  "#include <GL/gl.h>",                         false},
    {"platform/Device.cpp",     "#include <emscripten.h>",                    false},
    {"ui/Setting.cpp",          "#include <nlohmann/json.hpp>",               false},
    {"platform/Log.cpp",        "#include \"nlohmann/json.hpp\"",             false},
};
// clang-format on

TEST(IncludeLayering, EachForbiddenArrowFailsByFileAndLine) {
  // The process id keeps test processes running at the same time out of each other's trees.
  fs::path root = fs::temp_directory_path() / ("paddock-includes-" + std::to_string(::getpid()));
  for (const IncludeCase& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.line);
    // Each case starts from an empty tree, because a forbidden include left by an earlier row
    // would fail a later allowed one. Removing a path that doesn't exist is no error, so the first
    // pass works too.
    fs::remove_all(root);
    // Opening an output file doesn't create its folders; app/lib/Window.cpp needs app/lib to exist
    // first.
    fs::create_directories((root / c.file).parent_path());
    // The include is the file's second line, after a harmless one.
    std::ofstream(root / c.file) << "#include <string>\n" << c.line << "\n";
    // The temporary stream was closed at the end of its statement, so the script sees the complete
    // file. The included header itself is not in the scratch tree, so an allowed row passes only
    // if the script judges by path without needing the header.
    CheckResult r = CheckIncludes(root);
    if (c.allowed) {
      EXPECT_EQ(r.exitCode, 0) << r.out;
    } else {
      // Exactly 1, not merely nonzero: a shell that can't find the script returns 127, and that
      // must not count as a caught include.
      EXPECT_EQ(r.exitCode, 1) << r.out;
      // For the first forbidden row the output must contain "platform/World.cpp:2:", which shows
      // that the script found the offending line and not just the file.
      EXPECT_NE(r.out.find(std::string(c.file) + ":2:"), std::string::npos) << r.out;
    }
  }
  // The checks in the loop are non-fatal, so this cleanup is reached even after a failed case.
  fs::remove_all(root);
}

}  // namespace
