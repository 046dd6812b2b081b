// paddock: the game in a window, headless, the economy simulator and the save editor.
#include <cstdio>
#include <string>
#include <vector>

#include "app/lib/Headless.h"
#include "app/lib/Options.h"
#include "app/lib/PrefsTool.h"
#include "app/lib/Session.h"
#include "app/lib/Screenshot.h"
#include "app/lib/Sim.h"
#include "app/lib/Window.h"
#include "scenes/Content.h"

using namespace paddock::app;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "paddock: %s\n", error.c_str());
    return 2;
  }
  switch (options->mode) {
    case Mode::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case Mode::Headless:
      try {
        return RunHeadless(*options);
      } catch (const paddock::scenes::ContentError& e) {
        std::fprintf(stderr, "paddock: %s\n", e.what());
        return 2;
      } catch (const UsageError& e) {
        std::fprintf(stderr, "paddock: %s\n", e.what());
        return 2;
      }
    case Mode::Sim:
      try {
        return RunSim(*options);
      } catch (const paddock::scenes::ContentError& e) {
        std::fprintf(stderr, "paddock: %s\n", e.what());
        return 2;
      } catch (const UsageError& e) {
        std::fprintf(stderr, "paddock: %s\n", e.what());
        return 2;
      }
    case Mode::Prefs:
      return RunPrefs(*options);
    case Mode::Window:
    case Mode::Screenshot:
      try {
        return options->mode == Mode::Window ? RunWindow(*options) : RunScreenshot(*options);
      } catch (const paddock::scenes::ContentError& e) {
        std::fprintf(stderr, "paddock: %s\n", e.what());
        return 2;
      } catch (const UsageError& e) {
        std::fprintf(stderr, "paddock: %s\n", e.what());
        return 2;
      }
    default:
      std::fprintf(stderr, "paddock: this mode is not built yet\n");
      return 1;
  }
}
