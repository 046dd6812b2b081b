// paddock prefs: inspect and edit the saved game.
//   dump                              every key: key TAB kind TAB value, sorted by key
//   get KEY                           the value alone
//   set KEY VALUE --int|--float|--string
//   reset --yes                       deletes every saved value
#pragma once

#include <string>
#include <vector>

#include "app/lib/Options.h"

namespace paddock::app {

// Runs one prefs command against the save in `dataDir`; what it prints goes to `out` and
// `err`. Returns the exit code: 0 done, 1 the save could not be used or the key is missing,
// 2 bad arguments.
int RunPrefsTool(const std::vector<std::string>& args, const std::string& dataDir, std::string& out,
                 std::string& err);

// The command line's entry: prints to stdout and stderr.
int RunPrefs(const Options& options);

}  // namespace paddock::app
