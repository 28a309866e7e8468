/*
 * Hosts a worker's dialog on the terminal. QelDialog keeps texts, title, progress and button
 * states under one mutex. Each change bumps a version, and the output and size fields also queue
 * lines. QelDialogInit runs the worker on its own thread and polls every 50 ms. On each poll it
 * turns Ctrl+C into Cancel presses and redraws the status line when the version moved. After the
 * join it renders once more and closes the status line. On a terminal it then hands the finished
 * dialog to OfferButtons.
 */
#include "qelutil/dialog.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <thread>

#include "qelutil/console.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"

namespace qel {
namespace {

// A finished dialog stays open on a terminal: its buttons are offered as a
// prompt, and each answer presses one, until a press closes the dialog
// (Cancel closes a finished dialog). The end of input closes it too.
void OfferButtons(QelDialog& dialog, const QelDialogButton& button) {
  const Console& c = CurrentConsole();
  if (!c.in || !c.err) return;
  for (;;) {
    const bool view = dialog.ButtonEnabled(kDialogButtonView);
    *c.err << (view ? "[V]iew  [A]bout  [C]lose? " : "[A]bout  [C]lose? ") << std::flush;
    std::string reply;
    // The end of input answers as Close.
    if (!std::getline(*c.in, reply)) reply = "c";
    const size_t at = reply.find_first_not_of(" \t\r");
    // Only the first non-blank character counts, folded to lower case; a blank reply also means
    // Close.
    const char key = at == std::string::npos ? 'c' : static_cast<char>(std::tolower(static_cast<unsigned char>(reply[at])));
    int id = 0;
    if (key == 'v' && view) id = kDialogButtonView;
    else if (key == 'a') id = kDialogButtonAbout;
    else if (key == 'c') id = kDialogButtonCancel;
    else continue;
    if (button(id, dialog) == 0) return;
  }
}

}  // namespace

void QelDialog::SetText(int id, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string& slot = texts_[id];
  // Setting the same text changes nothing: no version bump and no queued line, so TakeLines yields
  // one line per real change.
  if (slot == text) return;
  slot = std::string(text);
  ++version_;
  if (!slot.empty() && id == kDialogFieldOutput) lines_.push_back("Output file: " + slot);
  if (!slot.empty() && id == kDialogFieldSize) lines_.push_back("File size: " + slot);
}

std::vector<std::string> QelDialog::TakeLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  lines.swap(lines_);
  return lines;
}

std::string QelDialog::Text(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

void QelDialog::SetTitle(std::string_view title) {
  std::lock_guard<std::mutex> lock(mutex_);
  title_ = std::string(title);
  ++version_;
}

std::string QelDialog::Title() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return title_;
}

void QelDialog::SetProgress(int percent) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Out-of-range values are clamped, e.g. 130 becomes 100 and -5 becomes 0; an unchanged percent
  // bumps nothing.
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (percent == progress_) return;
  progress_ = percent;
  ++version_;
}

int QelDialog::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

void QelDialog::EnableButton(int id, bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_[id] = enabled;
  ++version_;
}

bool QelDialog::ButtonEnabled(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = enabled_.find(id);
  // A button never set counts as enabled.
  return it == enabled_.end() || it->second;
}

uint64_t QelDialog::version() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return version_;
}

std::string QelDialog::StatusLine() const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto text = [&](int id) {
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
  };
  std::string line = text(kDialogFieldStatus);
  // The percent is always part of the line, even when the status text is empty.
  line += "  " + std::to_string(progress_) + "%";
  const std::string elapsed = text(kDialogFieldElapsed);
  if (!elapsed.empty()) line += "  Elapsed: " + elapsed;
  const std::string remaining = text(kDialogFieldRemaining);
  if (!remaining.empty()) line += "  Remaining: " + remaining;
  return line;
}

int QelDialogInit(int32_t option, const std::string& commandLine, int, bool present, QelDialogWorker worker,
                  QelDialogButton button) {
  StatusInit(option, present);
  InstallStopHandler();
  ClearStop();
  StatusOpen("", "");
  QelDialog dialog;
  std::atomic<bool> done{false};
  int result = 0;
  // The worker writes result and the dialog by reference; result is read only after the join, and
  // done tells the loop when to stop.
  std::thread thread([&] {
    result = worker(commandLine, dialog);
    done = true;
  });

  // The all-ones start differs from the dialog's first version (0), so the first render draws.
  uint64_t shownVersion = ~uint64_t{0};
  std::string shownStatus;
  auto render = [&] {
    // Queued lines are printed on every pass, before the version check.
    for (const std::string& line : dialog.TakeLines()) QelDialogMessage(line, MessageKind::kInfo);
    const uint64_t version = dialog.version();
    if (version == shownVersion) return;
    shownVersion = version;
    const std::string status = dialog.Text(kDialogFieldStatus);
    // Only a change of the status text itself is passed on as urgent; progress and time changes
    // are not.
    const bool urgent = status != shownStatus;
    shownStatus = status;
    // With an empty status text no status line is drawn.
    if (!status.empty()) StatusShowLine(dialog.StatusLine(), urgent);
  };

  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (StopRequested()) {
      // Ctrl+C is the Cancel button; the next Ctrl+C presses it again.
      ClearStop();
      if (button) button(kDialogButtonCancel, dialog);
    }
    render();
  }
  thread.join();
  // The last render picks up changes the worker made after the final poll.
  render();
  StatusClose(result == 0);
  // The buttons are offered only when a button routine exists and input is a terminal.
  if (button && CurrentConsole().inputIsTerminal) OfferButtons(dialog, button);
  return result;
}

void QelDialogMessage(std::string_view text, MessageKind kind) { StatusMessage(text, kind); }

bool QelDialogAsk(std::string_view question, bool fallback) { return StatusAsk(question, fallback); }

}  // namespace qel
