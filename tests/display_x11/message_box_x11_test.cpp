// Message boxes where the system cannot show one: on an X server with only
// its built-in fonts SDL's box fails, and ZanthScr draws the box in its own
// window. Each box must appear on the screen as drawn (title, text, icon,
// buttons), be answered by what a person does (a letter, Escape, Return,
// Tab, a click), give the script the button's number, and leave the picture
// as it was.
//
// All tests of this program share one Xvfb server (registered here).

#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/support/box_on_screen.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_session.h"

namespace {

// Only the built-in fonts: none of those SDL's box asks for.
const auto* const kServer =
    testing::AddGlobalTestEnvironment(new zthtest::XvfbServer("800x600x24", {"-fp", "built-ins"}));

struct BoxCase {
  const char* text;
  int buttons;  // INPUTMSGWIN's: 2 Cancel, 4 Yes/No
  // xdotool keys, or "click N" for a click on button N.
  std::vector<std::string> actions;
  int stored;  // what the script's variable receives
};

// What INPUTMSGWIN asks for (player/commands/input.cpp chooses the same).
platform::MessageBoxRequest RequestOf(const BoxCase& c) {
  using platform::MessageButtons;
  using platform::MessageIcon;
  const bool cancel = c.buttons & 2, question = c.buttons & 4;
  const MessageButtons kind = question ? (cancel ? MessageButtons::kYesNoCancel : MessageButtons::kYesNo)
                              : cancel ? MessageButtons::kOkCancel
                                       : MessageButtons::kOk;
  const MessageIcon icon = question ? MessageIcon::kQuestion : cancel ? MessageIcon::kWarning : MessageIcon::kInformation;
  return platform::MakeMessageBoxRequest("ZanthScript", c.text, icon, kind, 0);
}

const std::vector<BoxCase> kCases = {
    {"Leave the test?", 6, {"n"}, 8},
    {"Escape answers this one with Cancel.", 6, {"Escape"}, 2},
    {"Return presses the default button.", 2, {"Return"}, 1},
    {"Tab moves the focus to No, Return presses it.", 6, {"Tab", "Return"}, 8},
    {"A click on No.", 4, {"click 1"}, 8},
    {"A click on OK.", 0, {"click 0"}, 1},
    {"Escape does nothing in a question without Cancel; Y answers it. A longer text wraps "
     "over several lines of the box, at blanks.",
     4,
     {"Escape", "y"},
     4},
};

TEST(InWindowMessageBox, ShownAnsweredAndThePictureBack) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_box");
  // A picture with parts the box covers and parts it does not; a key
  // between boxes lets the test look at the picture.
  std::string script =
      "SCREENGRAPHICS R 160 120\n"
      "SCREENCLEAR 127\n"
      "SCREENFILLEDBOX 8 8 60 40 63\n"
      "SCREENFILLEDBOX 90 60 50 40 191\n"
      "INPUTCHAR K\n";
  for (size_t i = 0; i < kCases.size(); ++i)
    script += "INPUTMSGWIN A" + std::to_string(i) + " 0 0 " + std::to_string(kCases[i].buttons) + " \"" +
              kCases[i].text + "\"\nINPUTCHAR K\n";
  script += "DEBUGFILE 'result.txt'\nVARLIST\n";
  std::ofstream(folder.File("t.zs")) << script;

  zthtest::RunningProgram player(ZANTHSCR_PATH, {"t.zs"}, {"ZANTH_SCALE=2", "SDL_AUDIODRIVER=dummy"}, folder.path(),
                                 folder.File("stderr.txt"));
  ASSERT_TRUE(player.started());
  const unsigned long window = zthtest::WaitForWindow("^ZanthScript$");
  ASSERT_NE(window, 0u) << "no window appeared";
  // The picture the script draws, at scale 2.
  std::vector<uint32_t> picture(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const int sx = x / 2, sy = y / 2;
      const bool grey = sx >= 8 && sx < 68 && sy >= 8 && sy < 48, green = sx >= 90 && sx < 140 && sy >= 60 && sy < 100;
      picture[size_t(y) * 320 + size_t(x)] = grey ? 0x3F3F3F : green ? 0x003F00 : 0x3F0000;
    }
  zthtest::ScreenRect rect;
  ASSERT_TRUE(zthtest::WaitUntil([&] {
    rect = zthtest::WindowRect(window);
    const std::vector<uint32_t> shown = zthtest::GrabScreen(rect);
    return rect.w == 320 && rect.h == 240 && shown.size() == picture.size() && shown[20 * 320 + 20] == 0x3F3F3F;
  })) << "the picture never appeared";
  // The script's pointer starts at the window's centre; once the mouse has
  // been over the window and left, it is not drawn (as after the clicks below).
  zthtest::ShellOutput("xdotool mousemove --window " + std::to_string(window) + " 20 20 2>&1");
  usleep(200000);
  zthtest::MovePointerAway();
  ASSERT_TRUE(zthtest::WaitUntil([&] { return zthtest::GrabScreen(rect) == picture; }))
      << "the picture is not the one the script drew";

  for (size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(kCases[i].text);
    zthtest::PressKeys(window, "space");  // the INPUTCHAR before the box
    const zthtest::BoxOnScreen box = zthtest::ExpectedBox(window, RequestOf(kCases[i]));
    const bool shown = zthtest::WaitUntil([&] { return box.Shown(); });
    zthtest::SaveScreenshot("box" + std::to_string(i));
    if (!shown) {
      FAIL() << "the box is not on the screen as drawn\n" << zthtest::ReadWholeFile(folder.File("stderr.txt"));
    }
    EXPECT_EQ(zthtest::ChangedOutside(picture, zthtest::GrabScreen(rect), rect.w, box.layout.box), 0u)
        << "the picture around the box changed";
    for (const std::string& action : kCases[i].actions) {
      if (action.rfind("click ", 0) == 0) {
        int x = 0, y = 0;
        box.ButtonCentre(size_t(std::stoi(action.substr(6))), x, y);
        zthtest::ClickAt(window, x, y);
        // Off the window again, or the script's pointer would show in the picture.
        zthtest::MovePointerAway();
      } else {
        zthtest::PressKeys(window, action);
        // Escape in a box without Cancel: the box stays.
        if (action == "Escape" && kCases[i].actions.size() > 1) {
          usleep(300000);
          EXPECT_TRUE(box.Shown()) << "Escape closed a box that has no Cancel";
        }
      }
    }
    // Answered: the picture comes back as it was.
    std::vector<uint32_t> after;
    EXPECT_TRUE(zthtest::WaitUntil([&] { return (after = zthtest::GrabScreen(rect)) == picture; }))
        << "the picture was not put back after the box: "
        << zthtest::ChangedOutside(picture, after, rect.w, platform::Rect{}) << " pixels differ";
    zthtest::SaveScreenshot("after_box" + std::to_string(i));
    EXPECT_FALSE(player.Ended()) << "the script ended early";
  }
  zthtest::PressKeys(window, "space");
  ASSERT_TRUE(player.Ended(10000)) << "the script did not end";
  const std::string result = zthtest::ReadWholeFile(folder.File("result.txt"));
  for (size_t i = 0; i < kCases.size(); ++i)
    EXPECT_NE(result.find("A" + std::to_string(i) + "=" + std::to_string(kCases[i].stored) + "\r\n"),
              std::string::npos)
        << kCases[i].text << "\n"
        << result;
  // Answered in the window: none of the boxes went to the text form.
  EXPECT_EQ(zthtest::ReadWholeFile(folder.File("stderr.txt")).find("[message box] ZanthScript\n"), std::string::npos);
}

}  // namespace
