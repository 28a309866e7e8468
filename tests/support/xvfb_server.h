#pragma once
// A private Xvfb server for the life of a test program, so that windows are
// real X windows that screenshots and xdotool can reach:
//   const auto* const kServer = testing::AddGlobalTestEnvironment(new zthtest::XvfbServer);
//   ... if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
// Once up, DISPLAY names it and ZANTH_HEADLESS / WAYLAND_DISPLAY are cleared,
// so programs the tests start draw there too.

#include <gtest/gtest.h>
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

namespace zthtest {

class XvfbServer : public testing::Environment {
 public:
  // `screen` is Xvfb's screen geometry, e.g. "800x600x24"; `extra` are more
  // arguments for Xvfb (e.g. {"-fp", "built-ins"}: only the server's own fonts).
  explicit XvfbServer(std::string screen = "800x600x24", std::vector<std::string> extra = {})
      : screen_(std::move(screen)), extra_(std::move(extra)) {}

  static bool Up() { return State().up; }
  static const std::string& Display() { return State().display; }

  void SetUp() override {
    using namespace std::chrono_literals;
    const int number = 50 + int(getpid() % 200);
    State().display = ":" + std::to_string(number);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    std::vector<std::string> args{"Xvfb", State().display, "-screen", "0", screen_, "-nolisten", "tcp"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "w", stderr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      struct stat st;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // it died
      if (stat(socket.c_str(), &st) == 0) {
        State().up = true;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (!State().up) return;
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
