#include "platform/Log.h"

#include <cstdio>
#include <vector>

namespace platform {

namespace {
bool gQuiet = false;

void DefaultSink(LogSeverity severity, std::string_view message) {
  if (severity == LogSeverity::Info && gQuiet) return;
  std::fprintf(stderr, "%s%.*s\n", severity == LogSeverity::Error ? "error: " : "", static_cast<int>(message.size()),
               message.data());
}

Debug::Sink& CurrentSink() {
  static Debug::Sink sink = DefaultSink;
  return sink;
}
}  // namespace

void Debug::Log(std::string_view message) { CurrentSink()(LogSeverity::Info, message); }
void Debug::LogError(std::string_view message) { CurrentSink()(LogSeverity::Error, message); }
void Debug::Quiet(bool quiet) { gQuiet = quiet; }

Debug::Sink Debug::SetSink(Sink sink) {
  Sink previous = std::move(CurrentSink());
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
  for (auto& l : lines_) n += l.text.find(text) != std::string::npos;
  return n;
}

}  // namespace platform
