#pragma once
// A fixture that runs script texts through the real program entry inside a
// fresh temporary folder (which is the current folder during the test).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/program.h"
#include "player/variables.h"

class ScriptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/zanth-files-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder_ = templ;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

  // Runs `script` as t.zs with `arguments` after the script name; returns
  // what the program wrote to stderr (its message boxes).
  std::string Run(const std::string& script, const std::vector<std::string>& arguments = {}) {
    WriteFile(folder_ + "/t.zs", script);
    std::vector<const char*> argv{"ZanthScr", "t.zs"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    ::testing::internal::CaptureStderr();
    zanth::RunProgram(static_cast<int>(argv.size()), argv.data());
    return ::testing::internal::GetCapturedStderr();
  }

  // The text of the "Error" box of the last run, "" when there was none.
  static std::string ErrorText(const std::string& stderrText) {
    const std::string head = "[message box] Error\n";
    const size_t start = stderrText.find(head);
    if (start == std::string::npos) return {};
    const size_t end = stderrText.find("[end message box]", start);
    return stderrText.substr(start + head.size(), end - start - head.size());
  }

  static std::string Var(const std::string& name) { return zanth::GetVariable(name); }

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

  std::string folder_;
  std::filesystem::path previous_;
};
