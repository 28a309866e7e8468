#pragma once
// A temporary world for tests of ZanthScr --confine run as a user runs it:
// HOME with the user's files, a title folder beside it, and a folder of
// programs on PATH. Play() runs the real player in the title's folder with
// that HOME, headless.
//
//   TEST_F(ConfinedWorld, ...) {
//     Write(title + "/t.zs", "FILEDELETE R '" + home + "/victim.txt'\n");
//     Play({"--confine", "t.zs"});
//     EXPECT_EQ(zthtest::ReadWholeFile(home + "/victim.txt"), "precious\r\n");
//   }
//
// The test's target must define ZANTH_SCR (the player) and ZANTH_EXEC_HELPER
// (tests/files/exec_helper.cpp, which also stands in for the spooler "lp").

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_view.h"
#include "player/title_overlay_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zthtest {

inline void WriteFileAt(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Total bytes of the regular files below a folder (links not followed).
inline uint64_t BytesBelow(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && !it->is_symlink()) total += it->file_size();
  return total;
}

class ConfinedWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    // The title's folder name of the key depends on the canonical path.
    root = std::filesystem::canonical(root_.path()).string();
    home = root + "/home";
    title = root + "/title";
    bin = root + "/bin";
    WriteFileAt(home + "/victim.txt", "precious\r\n");
    WriteFileAt(home + "/docs/a.txt", "letter a\r\n");
    WriteFileAt(home + "/docs/b.txt", "letter b\r\n");
    WriteFileAt(home + "/.bashrc", "# the user's shell\n");
    WriteFileAt(home + "/.local/share/other-app/data", "another program's data");
    WriteFileAt(title + "/DATA.TXT", "title data\r\n");
    WriteFileAt(title + "/sub/inner.txt", "inner\r\n");
    std::filesystem::create_directories(bin);
    // The spooler a print job would reach.
    std::filesystem::create_symlink(ZANTH_EXEC_HELPER, bin + "/lp");
  }

  static void Write(const std::string& path, const std::string& bytes) { WriteFileAt(path, bytes); }

  std::string OverlayFolder() const { return home + "/.local/share/zanth/titles/" + zanth::TitleKey(title); }

  // Runs the player in the title's folder; `extraEnv` entries replace the
  // world's variables of the same name.
  ProgramResult Play(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env{"HOME=" + home, "XDG_DATA_HOME=", "ZANTH_HEADLESS=1", "PATH=" + bin + ":/usr/bin:/bin",
                                 "ZANTH_CONFINE=", "ZANTH_TEST_LP_OUT=" + home + "/printed"};
    for (const std::string& extra : extraEnv) {
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      env.push_back(extra);
    }
    return RunProgram(ZANTH_SCR, args, env, "", title);
  }

  TempDir root_{"zanth_confine"};
  std::string root, home, title, bin;
};

}  // namespace zthtest
