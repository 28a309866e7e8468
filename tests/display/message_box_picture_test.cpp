// The message box the window draws itself: text wrapped to the window, a
// layout that fits and grows with the window, buttons found where they are
// drawn, keys that name them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/message_box_picture.h"
#include "platform/message_box.h"

namespace {

// Each case is traced through WrapMessageText. At width 10, "Leave the Zanther demo?" breaks at
// blanks into "Leave the" (9 characters), "Zanther" and "demo?". A trailing line end adds no empty
// line, but two line ends in a row give one empty line, and a width of 0 still puts one character
// on each line.
TEST(MessageBoxPicture, TextWrapsAtBlanksAndLineEnds) {
  struct Case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Leave the Zanther demo?", 40, {"Leave the Zanther demo?"}},
      {"Leave the Zanther demo?", 10, {"Leave the", "Zanther", "demo?"}},
      {"one\ntwo\n", 10, {"one", "two"}},
      {"a\n\nb", 10, {"a", "", "b"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},  // a word longer than a line is cut
      {"", 5, {""}},
      {"x", 0, {"x"}},  // at least one character a line
  };
  // Streaming the text names the failing case, because several cases share the same width.
  for (const Case& c : cases) EXPECT_EQ(zanth::WrapMessageText(c.text, c.width), c.lines) << c.text;
}

TEST(MessageBoxPicture, LayoutFitsTheWindowAndFindsItsButtons) {
  const platform::MessageBoxRequest r = platform::MakeMessageBoxRequest(
      "Zanther demo", "Leave the Zanther demo?", platform::MessageIcon::kQuestion,
      platform::MessageButtons::kYesNoCancel, 0);
  struct Case {
    int32_t width, height, unit;
  };
  // The unit grows with the window: 320x240 gives 1, 640x480 gives 2 and 1920x1080 gives 3, and
  // the box must stay inside the window at each size.
  for (const Case c : {Case{320, 240, 1}, Case{640, 480, 2}, Case{1920, 1080, 3}}) {
    const zanth::MessageBoxLayout l = zanth::LayOutMessageBox(r, c.width, c.height);
    EXPECT_EQ(l.unit, c.unit) << c.width;
    EXPECT_GE(l.box.x, 0);
    EXPECT_GE(l.box.y, 0);
    EXPECT_LE(l.box.x + l.box.w, c.width);
    EXPECT_LE(l.box.y + l.box.h, c.height);
    // The picture holds one value per box pixel, so its size is w times h.
    EXPECT_EQ(zanth::DrawMessageBox(r, l, 0, -1).size(), size_t(l.box.w) * size_t(l.box.h));
    ASSERT_EQ(l.buttons.size(), 3u);
    for (size_t i = 0; i < l.buttons.size(); ++i) {
      const platform::Rect& b = l.buttons[i];
      // Button rectangles are in units relative to the box, so a centre in window pixels is the
      // box origin plus the centre times unit. For example, with unit 2, box.x 100, b.x 10 and b.w
      // 20, x is 100 + 20 * 2 = 140.
      const int32_t x = l.box.x + (b.x + b.w / 2) * l.unit, y = l.box.y + (b.y + b.h / 2) * l.unit;
      EXPECT_EQ(zanth::MessageBoxButtonAt(l, x, y), int(i));
      // One pixel left of each button's edge must hit nothing, so the buttons are laid out with
      // gaps before and between them.
      EXPECT_EQ(zanth::MessageBoxButtonAt(l, l.box.x + b.x * l.unit - 1, y), -1);  // the gap before it
    }
    // A point just inside the box's corner and a point off the window both miss every button.
    EXPECT_EQ(zanth::MessageBoxButtonAt(l, l.box.x + 1, l.box.y + 1), -1);
    EXPECT_EQ(zanth::MessageBoxButtonAt(l, -5, -5), -1);
  }
}

TEST(MessageBoxPicture, ALongTextIsWrappedToANarrowWindowAndCutToAShortOne) {
  std::string text;
  // Sixty words of five or six characters, each followed by a blank, make a text far wider than
  // either window.
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  const platform::MessageBoxRequest r =
      platform::MakeMessageBoxRequest("T", text, platform::MessageIcon::kStop, platform::MessageButtons::kOk, 0);
  const zanth::MessageBoxLayout wide = zanth::LayOutMessageBox(r, 640, 480);
  EXPECT_LE(wide.box.w, 640);
  EXPECT_GT(wide.lines.size(), 1u);
  const zanth::MessageBoxLayout low = zanth::LayOutMessageBox(r, 320, 120);
  EXPECT_LE(low.box.h, 120);
  // The 120-pixel window keeps fewer lines than the wrapped text in the 480-pixel one.
  EXPECT_LT(low.lines.size(), wide.lines.size());
}

TEST(MessageBoxPicture, ALetterPressesTheButtonItStarts) {
  const platform::MessageBoxRequest r = platform::MakeMessageBoxRequest(
      "T", "?", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNoCancel, 0);
  // Indices follow the order of the buttons: Yes, No, Cancel. A letter that starts none of them,
  // or a code that is not a letter, gives -1.
  EXPECT_EQ(zanth::MessageBoxButtonForLetter(r, 'Y'), 0);
  EXPECT_EQ(zanth::MessageBoxButtonForLetter(r, 'N'), 1);
  EXPECT_EQ(zanth::MessageBoxButtonForLetter(r, 'C'), 2);
  EXPECT_EQ(zanth::MessageBoxButtonForLetter(r, 'O'), -1);
  EXPECT_EQ(zanth::MessageBoxButtonForLetter(r, 0x1B), -1);
  const platform::MessageBoxRequest ok =
      platform::MakeMessageBoxRequest("T", "!", platform::MessageIcon::kNone, platform::MessageButtons::kOkCancel, 0);
  // With OK/Cancel buttons, 'O' now names the first button.
  EXPECT_EQ(zanth::MessageBoxButtonForLetter(ok, 'O'), 0);
}

}  // namespace
