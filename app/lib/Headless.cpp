#include "app/lib/Headless.h"

#include <cstdio>
#include <optional>

#include "app/lib/Report.h"
#include "app/lib/Session.h"
#include "core/GameManager.h"
#include "platform/Log.h"

namespace paddock::app {

int RunHeadless(const Options& options) {
  // Ordinary log lines would drown the report; errors still go to stderr.
  platform::Debug::Quiet(true);
  if (!options.commitLog.empty()) RefuseToOverwriteASave(options.commitLog, "--commit-log", options);
  Session session(SessionConfigFrom(options));
  session.RunFor(options.seconds, kFrameTime);
  std::optional<RunReport> report;
  if (options.report == "json") report.emplace(options.seconds);
  session.Quit();
  // Both read the save after the quit, whose hooks still pay: what is printed is what was saved.
  if (report)
    std::printf("%s\n", report->Json().c_str());
  else
    std::printf("headless: %.1f simulated s, seed %llu, coins %lld, player level %d\n", options.seconds,
                static_cast<unsigned long long>(options.seed), static_cast<long long>(GameManager::TotalCoins()),
                static_cast<int>(GameManager::LevelNo()));
  if (!session.saveProblem().empty()) {
    std::fprintf(stderr, "paddock: %s\n", session.saveProblem().c_str());
    return 1;
  }
  return 0;
}

}  // namespace paddock::app
