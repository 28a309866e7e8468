#pragma once
// A private Xvfb server for the life of a test program, so that windows are
// real X windows that screenshots and xdotool can reach:
//   const auto* const kServer = testing::AddGlobalTestEnvironment(new zthtest::XvfbServer);
//   ... if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
// Once up, DISPLAY names it and ZANTH_HEADLESS / WAYLAND_DISPLAY are cleared,
// so programs the tests start draw there too.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_descriptor.h"

namespace zthtest {

class XvfbServer : public testing::Environment {
 public:
  // `screen` is Xvfb's screen geometry, e.g. "800x600x24"; `extra` are more
  // arguments for Xvfb (e.g. {"-fp", "built-ins"}: only the server's own fonts).
  explicit XvfbServer(std::string screen = "800x600x24", std::vector<std::string> extra = {})
      : screen_(std::move(screen)), extra_(std::move(extra)) {}

  static bool Up() { return State().up; }
  static const std::string& Display() { return State().display; }

  // Xvfb picks a free display number itself and writes it to a pipe once it
  // accepts clients (-displayfd), so test programs running side by side (or
  // a server left behind by another) never share a display.
  void SetUp() override {
    int ends[2];
    if (pipe(ends) != 0) return;
    platform::FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(writeEnd.get()), "-screen", "0", screen_,
                                  "-nolisten", "tcp"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      readEnd.reset();
      std::freopen("/dev/null", "w", stderr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    writeEnd.reset();
    std::string number;
    struct pollfd wait {readEnd.get(), POLLIN, 0};
    // Up to ten seconds for the server to come up; it writes "N\n".
    while (pid_ > 0 && poll(&wait, 1, 10000) > 0) {
      char c = 0;
      if (read(readEnd.get(), &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    readEnd.reset();
    if (number.empty()) return;
    State().display = ":" + number;
    State().up = true;
    setenv("DISPLAY", State().display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("ZANTH_HEADLESS");
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    State().up = false;
  }

 private:
  struct Shared {
    bool up = false;
    std::string display;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }

  std::string screen_;
  std::vector<std::string> extra_;
  pid_t pid_ = 0;
};

}  // namespace zthtest
