// One field of the simulator's CSV files: quoted only when it holds a comma, a quote or a line
// break, with quotes doubled, so plain figures stay plain for the tools that read them.
#pragma once

#include <string>

namespace paddock::app {

inline std::string Csv(const std::string& field) {
  if (field.find_first_of(",\"\n") == std::string::npos) return field;
  std::string q = "\"";
  for (char c : field) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace paddock::app
