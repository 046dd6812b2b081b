// A stored value as text, one form for the prefs tool's dump and the commit journal: the
// kind's name, the number in the C form whatever the locale (the shortest text that reads
// back to the same number), and one entry per line even when a text holds a tab or a line
// break.
#pragma once

#include <string>
#include <string_view>

#include "platform/Prefs.h"

namespace paddock::app {

const char* KindName(platform::PrefKind kind);
std::string ValueText(const platform::PrefValue& value);
// A backslash, tab, line feed and carriage return as \\ \t \n \r; UnescapeLine reads them back.
std::string EscapeLine(std::string_view text);
std::string UnescapeLine(std::string_view text);

}  // namespace paddock::app
