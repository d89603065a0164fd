// Runs the built program (TOBRIK_BINARY) in the current directory with
// scripted standard input; the screen and the exit status come back.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/testutil.h"

namespace tobrik::test {

struct ProgramResult {
  int status;
  std::string screen;
};

// seconds > 0: the run is killed after that many seconds (status 124).
inline ProgramResult run_program(const std::string& input, int seconds = 0) {
  write_file("stdin.txt", input);
  const std::string limit = seconds > 0 ? "timeout -k 5 " + std::to_string(seconds) + " " : "";
  const std::string cmd = limit + "'" + TOBRIK_BINARY + "' < stdin.txt 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ProgramResult r{-1, ""};
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.screen.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace tobrik::test
