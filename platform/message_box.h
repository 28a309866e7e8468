#pragma once
// Message boxes: SDL's box with a display, a stable text block on stderr
// without one.
//
// Headless format (tests compare it byte for byte):
//   [message box] <title>
//   <text, with every "\r\n" written as "\n">
//   [end message box]
// and the default button is returned.

#include <string>
#include <string_view>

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

// The headless rendering of a box, as written to stderr.
std::string FormatHeadlessMessageBox(std::string_view title, std::string_view text);

}  // namespace platform
