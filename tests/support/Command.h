// Runs one shell command line for the tests that drive the real program or a script, and hands
// back how it ended and what it wrote on standard output (a command keeps its error output by
// redirecting it, `2>&1`).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace paddock::test {

struct CommandRun {
  bool exited = false;  // false: the command died of a signal
  int exitCode = -1;
  std::string out;
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int status = pclose(p);
  r.exited = WIFEXITED(status);
  r.exitCode = r.exited ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace paddock::test
