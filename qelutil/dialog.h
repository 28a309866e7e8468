#pragma once
// The dialog host of the video-to-EXE bundler, on the terminal.
//
// QelDialogInit runs the worker on a thread of its own and keeps the calling
// thread for the "dialog": it shows the worker's fields on the status line of
// qelutil/status.h (the status text, the percent of the progress bar, the
// elapsed and remaining times), writes the output name and the file-size
// field as plain lines when they change, and turns Ctrl+C into a press of the
// Cancel button (id 2), whose routine runs on the calling thread as it would
// on a dialog's thread. When the worker has ended and standard input is a
// terminal, the finished dialog stays open: its View, About and Cancel
// (Close) buttons are offered as a prompt until a press closes it. Then the
// host returns the worker's result.
//
// The ids below are those of the bundler's dialog; the progress bar has no id
// here (SetProgress sets it).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "qelutil/status.h"

namespace qel {

// Fields and labels of the dialog (SetText, Text).
inline constexpr int kDialogFieldOutput = 301;     // the output file's name
inline constexpr int kDialogFieldStatus = 302;     // the status text
inline constexpr int kDialogFieldElapsed = 305;    // elapsed time
inline constexpr int kDialogFieldRemaining = 306;  // remaining time
inline constexpr int kDialogFieldSize = 307;       // the projected, then final, file size
inline constexpr int kDialogLabelElapsed = 105;    // the label before the elapsed time
// Buttons of the dialog (EnableButton, the button routine; SetText sets their captions).
inline constexpr int kDialogButtonCancel = 2;
inline constexpr int kDialogButtonView = 500;
inline constexpr int kDialogButtonAbout = 501;

class QelDialog {
 public:
  // Sets the text of a field, a label or a button. Safe from any thread.
  void SetText(int id, std::string_view text);
  std::string Text(int id) const;
  void SetTitle(std::string_view title);
  std::string Title() const;
  // Percent of the progress bar, 0 to 100.
  void SetProgress(int percent);
  int Progress() const;
  void EnableButton(int id, bool enabled);
  bool ButtonEnabled(int id) const;

  // The status line for the present fields: "status  37%  Elapsed: 0:12  Remaining: 0:20".
  std::string StatusLine() const;

  // Bumped by every change; the host redraws when it moves.
  uint64_t version() const;

  // The output-name and file-size fields as lines ("Output file: ...",
  // "File size: ..."), one for every change since the last call, so that a
  // terminal shows each value even when the next one follows at once.
  std::vector<std::string> TakeLines();

 private:
  mutable std::mutex mutex_;
  std::map<int, std::string> texts_;
  std::map<int, bool> enabled_;
  std::string title_;
  int progress_ = 0;
  uint64_t version_ = 0;
  std::vector<std::string> lines_;
};

// The worker: (command line, dialog) -> the program's exit code.
using QelDialogWorker = std::function<int(const std::string& commandLine, QelDialog& dialog)>;
// A button press: (button id, dialog) -> 0 to close the dialog, else 1.
using QelDialogButton = std::function<int(int id, QelDialog& dialog)>;

// Shows the dialog, runs the worker off this thread and returns its result.
// `option` and `present` are the "/#" switch (as for StatusInit); `showMode`
// is kept for the caller's sake.
int QelDialogInit(int32_t option, const std::string& commandLine, int showMode, bool present, QelDialogWorker worker,
                  QelDialogButton button);

// A message of the dialog, as StatusMessage shows it.
void QelDialogMessage(std::string_view text, MessageKind kind);

// A yes/no question, asked on a terminal; without one the answer is `fallback`.
bool QelDialogAsk(std::string_view question, bool fallback);

}  // namespace qel
