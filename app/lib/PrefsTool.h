// paddock prefs: inspect and edit the saved game.
//   dump                              every key: key TAB kind TAB value, sorted by key
//   get KEY                           the value alone
//   set KEY VALUE --int|--float|--string
//   reset --yes                       deletes every saved value
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/lib/Options.h"
#include "platform/Prefs.h"

namespace paddock::app {

// Runs one prefs command against the save in `dataDir`; what it prints goes to `out` and
// `err`. Returns the exit code: 0 done, 1 the save could not be used or the key is missing,
// 2 bad arguments.
int RunPrefsTool(const std::vector<std::string>& args, const std::string& dataDir, std::string& out, std::string& err);

// The VALUE of `prefs set`, read as `kindFlag` ("--int", "--float" or "--string") says;
// nothing, with the message for the user in `problem`, when the text is not such a value.
std::optional<platform::PrefValue> ParsePrefsValue(const std::string& kindFlag, const std::string& text,
                                                   std::string& problem);

// The command line's entry: prints to stdout and stderr.
int RunPrefs(const Options& options);

}  // namespace paddock::app
