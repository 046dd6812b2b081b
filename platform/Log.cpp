/*
 * Sends each log line to one process-wide sink, stderr by default, and makes outside text fit to
 * print. A capture swaps in a sink that stores lines and puts the former one back when destroyed,
 * so nested captures must end in reverse order.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform {

namespace {
bool gQuiet = false;

void DefaultSink(LogSeverity severity, std::string_view message) {
  if (severity == LogSeverity::Info && gQuiet) return;
  // The view need not end in a null, so the precision bounds the read.
  std::fprintf(stderr, "%s%.*s\n", severity == LogSeverity::Error ? "error: " : "", static_cast<int>(message.size()),
               message.data());
}

Debug::Sink& CurrentSink() {
  // Built on first use, so logging during another file's static initialisation finds it ready.
  static Debug::Sink sink = DefaultSink;
  return sink;
}
}  // namespace

std::string Printable(std::string_view text, size_t most) {
  std::string out;
  const size_t shown = std::min(text.size(), most);
  out.reserve(shown + 32);
  for (unsigned char c : text.substr(0, shown)) out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  // With 100 bytes and a limit of 80, the suffix reads "... (20 more bytes)".
  if (shown < text.size()) out += "... (" + std::to_string(text.size() - shown) + " more bytes)";
  return out;
}

void Debug::Log(std::string_view message) { CurrentSink()(LogSeverity::Info, message); }
void Debug::LogError(std::string_view message) { CurrentSink()(LogSeverity::Error, message); }
void Debug::Quiet(bool quiet) { gQuiet = quiet; }

Debug::Sink Debug::SetSink(Sink sink) {
  Sink previous = std::move(CurrentSink());
  // An empty sink selects the default, since calling an empty std::function throws.
  CurrentSink() = sink ? std::move(sink) : Sink(DefaultSink);
  return previous;
}

LogCapture::LogCapture() {
  previous_ = Debug::SetSink([this](LogSeverity s, std::string_view m) { lines_.push_back({s, std::string(m)}); });
}

LogCapture::~LogCapture() { Debug::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view text, LogSeverity severity) const {
  for (auto& l : lines_)
    if (l.severity == severity && l.text.find(text) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(std::string_view text) const {
  return Contains(text, LogSeverity::Info) || Contains(text, LogSeverity::Error);
}

size_t LogCapture::CountContaining(std::string_view text) const {
  size_t n = 0;
  // Adds one per matching line, however often the text recurs within it.
  for (auto& l : lines_) n += l.text.find(text) != std::string::npos;
  return n;
}

}  // namespace platform
