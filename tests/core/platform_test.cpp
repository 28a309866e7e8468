// Path mapping, switch recognition and the headless message box.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zanth_paths_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "Game" / "Data");
    std::ofstream(root_ / "Game" / "Data" / "Intro.ZTH") << "x";
    setenv("ZANTH_DRIVE_D", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZANTH_DRIVE_D");
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
};

TEST_F(PathsTest, WindowsNamesFindTheFile) {
  const std::string want = (root_ / "Game" / "Data" / "Intro.ZTH").string();
  EXPECT_EQ(platform::MapPath("d:\\GAME\\data\\intro.zth"), want);
  EXPECT_EQ(platform::MapPath("D:/game/DATA/Intro.zth"), want);
  EXPECT_EQ(platform::MapPath(root_.string() + "\\game\\data\\INTRO.ZTH"), want);
  // A name that does not exist keeps its own spelling from the first unmatched component.
  EXPECT_EQ(platform::MapPath("d:\\game\\New\\File.TXT"), (root_ / "Game" / "New" / "File.TXT").string());
  EXPECT_EQ(platform::NormalizePath("c:\\autoexec.zs"), "/autoexec.zs");
  EXPECT_EQ(platform::NormalizePath("sub\\a.zs"), "sub/a.zs");
}

TEST_F(PathsTest, SwitchesAndPaths) {
  const struct {
    std::string word;
    bool isSwitch;
  } cases[] = {
      {"/?", true},         {"/q", true},       {"-q", true},          {"--help", true},
      {"/#", true},         {"-5", false},      {"-", false},          {"/home/me/demo.zs", false},
      {"/nothere", true},   {"demo.zs", false}, {root_.string(), false}, {"/tmp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(platform::IsSwitchWord(c.word), c.isSwitch);
  }
  const char* argv[] = {"prog", "a b", "c", ""};
  EXPECT_EQ(platform::JoinCommandLine(4, argv), "\"a b\" c \"\"");
}

TEST(MessageBox, HeadlessFormat) {
  EXPECT_EQ(platform::FormatHeadlessMessageBox("Error", " Bad:\r\n    X\r\n"),
            "[message box] Error\n Bad:\n    X\n[end message box]\n");
  EXPECT_EQ(platform::FormatHeadlessMessageBox("T", "no end"), "[message box] T\nno end\n[end message box]\n");
  setenv("ZANTH_HEADLESS", "1", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox("Q", "Sure?", platform::MessageIcon::kQuestion,
                                     platform::MessageButtons::kYesNo, 1),
            platform::MessageResult::kNo);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[message box] Q\nSure?\n[end message box]\n");
}

}  // namespace
