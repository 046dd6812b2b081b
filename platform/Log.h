// The log: ordinary and error severity. Colour tags such as "<color=yellow>" are passed
// through as written; a sink decides what to do with them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogSeverity { Info, Error };

class Debug {
 public:
  using Sink = std::function<void(LogSeverity, std::string_view)>;
  static void Log(std::string_view message);
  static void LogError(std::string_view message);
  // Replaces where lines go (stderr by default); returns the previous sink.
  static Sink SetSink(Sink sink);
  static void Quiet(bool quiet);  // drops ordinary lines at the default sink
};

// Text from outside (a save, a content file) as a message may show it: bytes outside
// printable ASCII (terminal escapes, line breaks) read '?', and past `most` bytes the rest is
// left out and counted, so that a megabyte of stored text makes one short line.
inline constexpr size_t kPrintableMost = 80;
std::string Printable(std::string_view text, size_t most = kPrintableMost);

// Collects log lines for as long as it lives; tests use it to check what was logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogSeverity severity;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view text, LogSeverity severity) const;
  bool Contains(std::string_view text) const;
  size_t CountContaining(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  Debug::Sink previous_;
};

}  // namespace platform
