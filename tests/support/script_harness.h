#pragma once
// Runs ZanthScr in-process on small scripts in a temporary folder, for tests.
// ScriptHarness is the runner; ScriptFolder is a test fixture that also makes
// the folder the current one for the whole test.
//
//   ScriptHarness h;
//   std::string boxes = h.Run("VARSET A 5\n");
//   EXPECT_EQ(h.Variable("A"), "5");
//   EXPECT_EQ(ScriptHarness::ErrorBox(boxes), "");
//
// The run happens with the folder as the current directory and with the
// headless backend, so every message box is captured as text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/program.h"
#include "player/variables.h"

class ScriptHarness {
 public:
  ScriptHarness() {
    setenv("ZANTH_HEADLESS", "1", 1);
    char pattern[] = "/tmp/zanth_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    dir_ = made;
  }
  ~ScriptHarness() {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  void WriteFile(const std::string& name, const std::string& contents) const {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Writes `script` as main.zs and runs "ZanthScr main.zs <args>"; returns
  // what the run printed to stderr (the message boxes).
  std::string Run(const std::string& script, const std::vector<std::string>& args = {},
                  const std::string& scriptName = "main.zs") {
    WriteFile(scriptName, script);
    std::vector<std::string> words{"ZanthScr", scriptName};
    words.insert(words.end(), args.begin(), args.end());
    return RunCommandLine(words);
  }

  // Runs ZanthScr with exactly these words (words[0] is the program name).
  std::string RunCommandLine(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    testing::internal::CaptureStderr();
    zanth::RunProgram(static_cast<int>(argv.size()), argv.data());
    std::string printed = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(previous);
    return printed;
  }

  // A variable's value after the run.
  static std::string Variable(const std::string& name) { return zanth::GetVariable(name); }

  // The text of the first box titled `title` in `printed`, "" when none.
  static std::string Box(const std::string& printed, const std::string& title) {
    const std::string head = "[message box] " + title + "\n";
    size_t at = printed.find(head);
    if (at == std::string::npos) return "";
    at += head.size();
    size_t end = printed.find("[end message box]\n", at);
    return printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  static std::string ErrorBox(const std::string& printed) { return Box(printed, "Error"); }

 private:
  std::filesystem::path dir_;
};

// A test fixture around a ScriptHarness whose folder is the current folder
// from SetUp to TearDown; scripts run as t.zs.
class ScriptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = harness_.dir().string();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Runs `script` as t.zs with `arguments` after the script name; returns
  // what the program wrote to stderr (its message boxes).
  std::string Run(const std::string& script, const std::vector<std::string>& arguments = {}) {
    return harness_.Run(script, arguments, "t.zs");
  }

  // The text of the "Error" box of a run, "" when there was none.
  static std::string ErrorText(const std::string& stderrText) { return ScriptHarness::ErrorBox(stderrText); }
  static std::string Var(const std::string& name) { return ScriptHarness::Variable(name); }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // Waits (at most about 10 s) for a file that another program writes.
  static bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
      if (Exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ScriptHarness harness_;
  std::string folder_;
  std::filesystem::path previous_;
};
