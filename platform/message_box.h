#pragma once
// Message boxes: the system's box (SDL's) with a display; where it cannot be
// shown (an X server without the fonts SDL's box asks for, Wayland without
// zenity) the box the window layer draws in the program's own window
// (SetWindowMessageBox); with no window at all, a stable text block on stderr.
//
// Headless format (tests compare it byte for byte):
//   [message box] <title>
//   <text, with every "\r\n" written as "\n">
//   [end message box]
// and the default button is returned.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageIcon { kNone, kStop, kInformation, kWarning, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };

// Button results, numbered as the old system numbered them (scripts store them).
enum class MessageResult { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

// Shows a box and waits for the user. `defaultIndex` picks the default button
// (0 = first). Never fails: without any way to show a box the default is returned.
MessageResult ShowMessageBox(std::string_view title, std::string_view text,
                             MessageIcon icon = MessageIcon::kNone,
                             MessageButtons buttons = MessageButtons::kOk,
                             int defaultIndex = 0);

// Replaces the showing of boxes: while set, every box is handed to `observer`
// and its answer returned (fuzzing and embedding). Null restores the boxes.
using MessageBoxObserver = MessageResult (*)(std::string_view title, std::string_view text);
void SetMessageBoxObserver(MessageBoxObserver observer);

// A box as the program's own window shows it.
struct MessageBoxButton {
  MessageResult result;
  std::string label;  // "OK", "Cancel", "Yes", "No"
};
struct MessageBoxRequest {
  std::string title;
  std::string text;  // lines end in "\n"
  MessageIcon icon = MessageIcon::kNone;
  std::vector<MessageBoxButton> buttons;  // left to right, at least one
  int defaultIndex = 0;                   // the button Return presses
  int escapeIndex = -1;                   // the button Escape presses; -1 none
};

// Draws the box in the program's window, waits for the user's answer and
// puts the window's picture back; false (nothing shown) when there is no
// window to draw it in.
using WindowMessageBox = bool (*)(const MessageBoxRequest& request, MessageResult& answer);
// Installed by the window layer, which owns the window and the font; null
// removes it.
void SetWindowMessageBox(WindowMessageBox show);

// The request ShowMessageBox makes for the arguments it was given (the
// buttons and their defaults as the system's box has them).
MessageBoxRequest MakeMessageBoxRequest(std::string_view title, std::string_view text, MessageIcon icon,
                                        MessageButtons buttons, int defaultIndex);

// The headless rendering of a box, as written to stderr.
std::string FormatHeadlessMessageBox(std::string_view title, std::string_view text);

}  // namespace platform
