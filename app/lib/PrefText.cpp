/*
 * Renders a stored value as plain text and escapes text that must fit on one line. The functions
 * share no state; ValueText leaves strings raw, so a caller needing one line passes its result
 * through EscapeLine.
 */
#include "app/lib/PrefText.h"

#include <charconv>
#include <variant>

namespace paddock::app {

const char* KindName(platform::PrefKind kind) {
  switch (kind) {
    case platform::PrefKind::Int:
      return "int";
    case platform::PrefKind::Float:
      return "float";
    case platform::PrefKind::String:
      return "string";
  }
  return "?";
}

std::string ValueText(const platform::PrefValue& value) {
  char buf[64];
  if (auto* i = std::get_if<int32_t>(&value)) return std::string(buf, std::to_chars(buf, buf + sizeof buf, *i).ptr);
  // to_chars writes no terminating zero, so the string is built up to the pointer it returns.
  if (auto* f = std::get_if<float>(&value)) return std::string(buf, std::to_chars(buf, buf + sizeof buf, *f).ptr);
  return std::get<std::string>(value);
}

std::string EscapeLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end is kept, which also keeps the ++i below inside the text.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    switch (text[++i]) {
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      // Covers the doubled backslash; an unknown pair such as \q yields just q.
      default:
        out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace paddock::app
