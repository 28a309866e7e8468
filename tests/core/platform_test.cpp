// Path mapping, switch recognition and the headless message box.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/display_mode.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace {

// Builds root/Game/Data/Intro.ZTH in the system temporary folder, one tree per process id, and
// points ZANTH_DRIVE_D at the root, which the drive-D paths below are expected to reach. TearDown
// unsets the variable and removes the tree.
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
  // Each component is matched against the disk without regard to case and comes back in the disk's
  // spelling, so GAME becomes Game and intro.zth becomes Intro.ZTH. Backslashes and slashes both
  // separate components.
  EXPECT_EQ(platform::MapPath("d:\\GAME\\data\\intro.zth"), want);
  EXPECT_EQ(platform::MapPath("D:/game/DATA/Intro.zth"), want);
  EXPECT_EQ(platform::MapPath(root_.string() + "\\game\\data\\INTRO.ZTH"), want);
  // A name that does not exist keeps its own spelling from the first unmatched component.
  EXPECT_EQ(platform::MapPath("d:\\game\\New\\File.TXT"), (root_ / "Game" / "New" / "File.TXT").string());
  // The drive prefix is dropped and backslashes become slashes, for both absolute and relative
  // names.
  EXPECT_EQ(platform::NormalizePath("c:\\autoexec.zs"), "/autoexec.zs");
  EXPECT_EQ(platform::NormalizePath("sub\\a.zs"), "sub/a.zs");
}

// A leading slash alone does not make a switch: "/tmp" and the temporary root are not switches
// while "/nothere" is. A dash needs a following non-digit, so "-5" and "-" are not switches.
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
  // argv[0] is skipped, and an argument containing a space or an empty argument is put in double
  // quotes.
  EXPECT_EQ(platform::JoinCommandLine(4, argv), "\"a b\" c \"\"");
}

TEST(MessageBox, HeadlessFormat) {
  // \r\n becomes \n, leading spaces stay, and a final newline is added when the text has none.
  EXPECT_EQ(platform::FormatHeadlessMessageBox("Error", " Bad:\r\n    X\r\n"),
            "[message box] Error\n Bad:\n    X\n[end message box]\n");
  EXPECT_EQ(platform::FormatHeadlessMessageBox("T", "no end"), "[message box] T\nno end\n[end message box]\n");
  // With ZANTH_HEADLESS set, ShowMessageBox prints the formatted box to standard error and returns
  // the default button without waiting, here index 1 of Yes/No, which is No.
  setenv("ZANTH_HEADLESS", "1", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox("Q", "Sure?", platform::MessageIcon::kQuestion,
                                     platform::MessageButtons::kYesNo, 1),
            platform::MessageResult::kNo);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[message box] Q\nSure?\n[end message box]\n");
}

// The buttons of each kind of box, the one Return presses and the one Escape
// presses (Cancel, or the only button; none in a Yes/No question).
TEST(MessageBox, RequestsHaveTheSystemsButtonsAndDefaults) {
  using platform::MessageButtons;
  using platform::MessageResult;
  struct Case {
    MessageButtons kind;
    int defaultIndex;
    std::vector<std::string> labels;
    int wantDefault, wantEscape;
  };
  // Default indexes out of range, 5 and -1, fall back to button 0. Escape goes to Cancel when
  // there is one, to the only button of OK, and to -1 for Yes/No.
  const Case cases[] = {
      {MessageButtons::kOk, 0, {"OK"}, 0, 0},
      {MessageButtons::kOkCancel, 1, {"OK", "Cancel"}, 1, 1},
      {MessageButtons::kYesNo, 0, {"Yes", "No"}, 0, -1},
      {MessageButtons::kYesNoCancel, 5, {"Yes", "No", "Cancel"}, 0, 2},
      {MessageButtons::kYesNo, -1, {"Yes", "No"}, 0, -1},
  };
  for (const Case& c : cases) {
    const platform::MessageBoxRequest r =
        platform::MakeMessageBoxRequest("T", "a\r\nb", platform::MessageIcon::kWarning, c.kind, c.defaultIndex);
    std::vector<std::string> labels;
    for (const platform::MessageBoxButton& b : r.buttons) labels.push_back(b.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(r.defaultIndex, c.wantDefault) << c.labels.size();
    EXPECT_EQ(r.escapeIndex, c.wantEscape) << c.labels.size();
    // The text's \r\n is turned into \n in the request.
    EXPECT_EQ(r.text, "a\nb");
    EXPECT_EQ(r.icon, platform::MessageIcon::kWarning);
  }
  const platform::MessageBoxRequest ync =
      platform::MakeMessageBoxRequest("T", "", platform::MessageIcon::kNone, MessageButtons::kYesNoCancel, 0);
  EXPECT_EQ(ync.buttons[0].result, MessageResult::kYes);
  EXPECT_EQ(ync.buttons[1].result, MessageResult::kNo);
  EXPECT_EQ(ync.buttons[2].result, MessageResult::kCancel);
}

// The emulated desktop modes: the desktop reports the mode's size while it is
// in force; unknown numbers change nothing; 0 gives the desktop back.
TEST(DisplayResolution, ModesChangeTheReportedDesktop) {
  // Taken before any mode is set, so own is the real desktop that mode 0 must bring back.
  const platform::DesktopInfo own = platform::Desktop();
  struct Case {
    uint32_t n;
    bool set;
    uint32_t width, height;
  };
  // Modes 1 to 4 give the listed sizes. Modes 5 and 0xFFFFFFFF are refused and leave mode 4's 1024
  // x 768 in force. Mode 0 returns to the real size, and the last case sets 640 x 480 again.
  const Case cases[] = {{1, true, 640, 400},  {2, true, 640, 480},  {3, true, 800, 600},
                        {4, true, 1024, 768}, {5, false, 1024, 768}, {0xFFFFFFFF, false, 1024, 768},
                        {0, true, own.width, own.height}, {2, true, 640, 480}};
  for (const Case& c : cases) {
    const uint32_t before = platform::DisplayModeChanges();
    const platform::DisplayMode previous = platform::CurrentDisplayMode();
    EXPECT_EQ(platform::SetDisplayResolution(c.n), c.set) << c.n;
    const platform::DesktopInfo d = platform::Desktop();
    EXPECT_EQ(d.width, c.width) << c.n;
    EXPECT_EQ(d.height, c.height) << c.n;
    EXPECT_EQ(d.bitsPerPixel, own.bitsPerPixel) << c.n;
    // Windows are told only of real changes.
    const bool changed = previous.width != platform::CurrentDisplayMode().width ||
                         previous.height != platform::CurrentDisplayMode().height;
    // The counter must move exactly when the width or height differs from the mode before the
    // call, so refused numbers leave it alone.
    EXPECT_EQ(platform::DisplayModeChanges() != before, changed) << c.n;
  }
  // Setting the mode in force again is no change.
  const uint32_t before = platform::DisplayModeChanges();
  // Mode 2 is already in force from the last case, so the call succeeds and the counter stays the
  // same.
  EXPECT_TRUE(platform::SetDisplayResolution(2));
  EXPECT_EQ(platform::DisplayModeChanges(), before);
  // A window centred on the emulated desktop is centred on its 640 x 480.
  platform::WindowOptions o;
  o.width = 100;
  o.height = 80;
  // A 100 x 80 window centred on 640 x 480 lands at (640 - 100) / 2 = 270 and (480 - 80) / 2 =
  // 200.
  auto window = platform::OpenHeadlessWindow(o);
  int32_t x = 0, y = 0;
  window->GetPosition(x, y);
  EXPECT_EQ(x, 270);
  EXPECT_EQ(y, 200);
  // Mode 0 ends the emulation, so the desktop reports its real width again.
  EXPECT_TRUE(platform::SetDisplayResolution(0));
  EXPECT_FALSE(platform::CurrentDisplayMode().emulated());
  EXPECT_EQ(platform::Desktop().width, own.width);
}

}  // namespace
