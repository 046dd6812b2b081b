/*
 * Carries out one command on the saved values and collects the output and messages in two strings,
 * which RunPrefs prints at the end. RunPrefsTool splits flags from words, checks the arguments and
 * parses a new value before it opens the store, so a usage mistake returns 2 with the save
 * unopened. Only then does it open the store, read-only for dump and get, and read or change it.
 */
#include "app/lib/PrefsTool.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/lib/PrefText.h"
#include "platform/Log.h"
#include "platform/sqlite/SqlitePrefStore.h"

namespace paddock::app {

namespace {

using platform::PrefKind;
using platform::PrefValue;
using platform::SqlitePrefStore;

constexpr const char* kUsage =
    "usage: paddock prefs dump | get KEY | set KEY VALUE --int|--float|--string | reset --yes";

// from_chars takes a minus but no plus, so one leading plus is skipped here. The whole text must
// be used up: "12x" stops at the x and fails, "2147483648" is out of range, and "+" leaves nothing
// to read.
bool ParseInt(const std::string& s, int32_t& out) {
  const char* begin = s.data() + (!s.empty() && s[0] == '+');
  auto r = std::from_chars(begin, s.data() + s.size(), out);
  return begin != s.data() + s.size() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Works like ParseInt, with one more check: from_chars also reads words such as "inf" and "nan",
// which isfinite turns down.
bool ParseFloat(const std::string& s, float& out) {
  const char* begin = s.data() + (!s.empty() && s[0] == '+');
  auto r = std::from_chars(begin, s.data() + s.size(), out, std::chars_format::general);
  return begin != s.data() + s.size() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

struct Command {
  std::vector<std::string> words;
  std::vector<std::string> flags;
  bool Has(const char* flag) const {
    for (auto& f : flags)
      if (f == flag) return true;
    return false;
  }
};

// The four flags are recognised at any position, so "set --int KEY 5" equals "set KEY 5 --int".
// Anything else stays a word in its order, so "-5" can be a value.
Command Split(const std::vector<std::string>& args) {
  Command c;
  for (auto& a : args) {
    if (a == "--int" || a == "--float" || a == "--string" || a == "--yes")
      c.flags.push_back(a);
    else
      c.words.push_back(a);
  }
  return c;
}

// Collects what the store logs, so the tool reports it on its own error stream.
class LogToString {
 public:
  // Holds a reference to err, so the string must outlive this object; the sink in place before is
  // kept and put back by the destructor.
  explicit LogToString(std::string& err)
      : previous_(platform::Debug::SetSink([&err](platform::LogSeverity severity, std::string_view line) {
          err += severity == platform::LogSeverity::Error ? "error: " : "";
          err.append(line);
          err.push_back('\n');
        })) {}
  ~LogToString() { platform::Debug::SetSink(std::move(previous_)); }

 private:
  platform::Debug::Sink previous_;
};

}  // namespace

std::optional<PrefValue> ParsePrefsValue(const std::string& kindFlag, const std::string& text, std::string& problem) {
  if (kindFlag == "--int") {
    int32_t i;
    if (ParseInt(text, i)) return i;
    problem = "\"" + text + "\" is not a 32-bit whole number (-2147483648 to 2147483647)";
  } else if (kindFlag == "--float") {
    float f;
    if (ParseFloat(text, f)) return f;
    problem = "\"" + text + "\" is not a finite 32-bit number (write it with a \".\", as 1.5)";
  } else if (kindFlag == "--string") {
    return text;
  } else {
    problem = "the kind of a value is --int, --float or --string, not \"" + kindFlag + "\"";
  }
  return std::nullopt;
}

int RunPrefsTool(const std::vector<std::string>& args, const std::string& dataDir, std::string& out, std::string& err) {
  const Command cmd = Split(args);
  if (cmd.words.empty()) {
    err += std::string(kUsage) + "\n";
    return 2;
  }
  const std::string& verb = cmd.words[0];
  // Counts the verb itself, so set KEY VALUE makes 3; 0 marks an unknown verb.
  const size_t expected = verb == "dump" || verb == "reset" ? 1 : verb == "get" ? 2 : verb == "set" ? 3 : 0;
  if (expected == 0) {
    err += "prefs: unknown command \"" + verb + "\"\n" + kUsage + "\n";
    return 2;
  }
  if (cmd.words.size() != expected) {
    err += "prefs " + verb + ": wrong number of arguments\n" + kUsage + "\n";
    return 2;
  }
  // Each Has() adds 0 or 1, so "--int --int" still counts as one kind while "--int --float" gives
  // 2.
  const int kinds = cmd.Has("--int") + cmd.Has("--float") + cmd.Has("--string");
  if (verb == "set" && kinds != 1) {
    err += "prefs set: say the kind of the value with exactly one of --int, --float, --string\n";
    return 2;
  }
  if (verb != "set" && kinds != 0) {
    err += "prefs " + verb + ": --int, --float and --string belong to set\n";
    return 2;
  }
  if (verb == "reset" && !cmd.Has("--yes")) {
    err += "prefs reset deletes every saved value of " + SqlitePrefStore::PathIn(dataDir) +
           "; run it again with --yes to do so\n";
    return 2;
  }

  PrefValue newValue;
  if (verb == "set") {
    std::string problem;
    const char* flag = cmd.Has("--int") ? "--int" : cmd.Has("--float") ? "--float" : "--string";
    auto parsed = ParsePrefsValue(flag, cmd.words[2], problem);
    if (!parsed) {
      err += "prefs set: " + problem + "\n";
      return 2;
    }
    newValue = std::move(*parsed);
  }

  const std::string path = SqlitePrefStore::PathIn(dataDir);
  std::error_code ec;
  // Reading a save that does not exist must not create one.
  if ((verb == "dump" || verb == "get") && !std::filesystem::exists(path, ec) &&
      !std::filesystem::is_symlink(path, ec)) {
    // With no save, get fails as it does for a missing key, while dump succeeds with empty output.
    if (verb == "get") {
      err += "prefs get: no key \"" + cmd.words[1] + "\" (there is no save in " + dataDir + ")\n";
      return 1;
    }
    return 0;
  }

  // Declared before the store and so destroyed after it, which lets messages logged while the
  // store opens or closes reach err.
  LogToString capture(err);
  const bool reading = verb == "dump" || verb == "get";
  // Reading opens the file read-only, beside a running game too, and changes nothing, not
  // even a damaged file. Writing takes the save's lock, so never while a game plays it, and
  // with the redo log, so frames a crashed run left behind are in what the tool edits.
  SqlitePrefStore store(path, {.readOnly = reading});
  if (!store.usable()) {
    err += "prefs " + verb + ": " + store.problem() + "; nothing was " + (reading ? "read" : "changed") + "\n";
    return 1;
  }
  if (store.gameRunning())
    err += "prefs " + verb + ": a game is playing this save; what it did in its last moments may not show yet\n";
  if (verb == "dump") {
    store.ForEach([&](const std::string& key, const PrefValue& value) {
      // Key and value are escaped separately, so the only raw tabs in a line are the two
      // separators.
      out += EscapeLine(key) + "\t" + KindName(platform::KindOf(value)) + "\t" + EscapeLine(ValueText(value)) + "\n";
    });
    return 0;
  }
  if (verb == "get") {
    const PrefValue* value = store.Find(cmd.words[1]);
    if (!value) {
      err += "prefs get: no key \"" + cmd.words[1] + "\"\n";
      return 1;
    }
    // Unlike dump, the text is not escaped: a stored line break comes out as one.
    out += ValueText(*value) + "\n";
    return 0;
  }
  if (verb == "set")
    store.Set(cmd.words[1], newValue);
  else
    store.DeleteAll();
  // Success is reported only after Saved() confirms it; nothing is concluded from the calls to Set
  // and DeleteAll themselves.
  if (!store.Saved()) {
    err += "prefs " + verb + ": the save " + path + " could not be written\n";
    return 1;
  }
  return 0;
}

int RunPrefs(const Options& options) {
  std::string out, err;
  const int code = RunPrefsTool(options.prefsArgs, ResolveDataDir(options), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}

}  // namespace paddock::app
