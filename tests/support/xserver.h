// Pages on an X display in tests: a virtual X server of the test's own
// (Xvfb, from scripts/install-deps) and DISPLAY set for a scope.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tobrik::test {

// A virtual X server on a display number it chooses; it ends with its scope,
// or earlier through stop() (a display that goes away under a page).
class VirtualX {
 public:
  VirtualX() {
    int fd[2];
    if (::pipe(fd) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fd[0]);
      const std::string out = std::to_string(fd[1]);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execlp("Xvfb", "Xvfb", "-displayfd", out.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fd[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd p{fd[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&p, 1, 15000) > 0) {
      char c;
      if (::read(fd[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fd[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;
  ~VirtualX() { stop(); }

  // Ends the server (SIGTERM, as a shutdown does) and waits for it.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& display() const { return display_; }  // empty: no server

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Sets DISPLAY for a scope and restores it after.
class DisplayFor {
 public:
  explicit DisplayFor(const std::string& display) {
    if (const char* d = std::getenv("DISPLAY")) kept_ = d, had_ = true;
    setenv("DISPLAY", display.c_str(), 1);
  }
  DisplayFor(const DisplayFor&) = delete;
  DisplayFor& operator=(const DisplayFor&) = delete;
  ~DisplayFor() {
    if (had_) setenv("DISPLAY", kept_.c_str(), 1);
    else unsetenv("DISPLAY");
  }

 private:
  std::string kept_;
  bool had_ = false;
};

}  // namespace tobrik::test
