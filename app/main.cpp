// paddock: the game in a window, headless, the economy simulator and the save editor.
#include <cstdio>
#include <string>
#include <vector>

#include "app/lib/Headless.h"
#include "app/lib/Options.h"
#include "app/lib/PrefsTool.h"
#include "app/lib/Screenshot.h"
#include "app/lib/Session.h"
#include "app/lib/Sim.h"
#include "app/lib/Window.h"
#include "scenes/Content.h"

using namespace paddock::app;

namespace {
// Bad content or a bad value on the command line ends the run with exit code 2 and the
// loader's or the parser's message; a save that cannot be used as it is, with exit code 1.
template <class Run>
int Guarded(Run run) {
  try {
    return run();
  } catch (const paddock::scenes::ContentError& e) {
    std::fprintf(stderr, "paddock: %s\n", e.what());
    return 2;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "paddock: %s\n", e.what());
    return 2;
  } catch (const SaveError& e) {
    std::fprintf(stderr, "paddock: %s\n", e.what());
    return 1;
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "paddock: %s\n", error.c_str());
    return 2;
  }
  const Options& o = *options;
  switch (o.mode) {
    case Mode::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case Mode::Headless:
      return Guarded([&] { return RunHeadless(o); });
    case Mode::Sim:
      return Guarded([&] { return RunSim(o); });
    case Mode::Prefs:
      return RunPrefs(o);
    case Mode::Window:
      return Guarded([&] { return RunWindow(o); });
    case Mode::Screenshot:
      return Guarded([&] { return RunScreenshot(o); });
  }
  return 1;
}
