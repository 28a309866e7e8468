#include "qelutil/dialog.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "qelutil/progress.h"
#include "qelutil/status.h"

namespace qel {
namespace {

constexpr int kFieldOutput = 301;
constexpr int kFieldStatus = 302;
constexpr int kFieldElapsed = 305;
constexpr int kFieldRemaining = 306;
constexpr int kFieldSize = 307;
constexpr int kButtonCancel = 2;

}  // namespace

void QelDialog::SetText(int id, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string& slot = texts_[id];
  if (slot == text) return;
  slot = std::string(text);
  ++version_;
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
  std::string line = text(kFieldStatus);
  line += "  " + std::to_string(progress_) + "%";
  const std::string elapsed = text(kFieldElapsed);
  if (!elapsed.empty()) line += "  Elapsed: " + elapsed;
  const std::string remaining = text(kFieldRemaining);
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
  std::thread thread([&] {
    result = worker(commandLine, dialog);
    done = true;
  });

  uint64_t shownVersion = ~uint64_t{0};
  std::string shownOutput;
  std::string shownSize;
  std::string shownStatus;
  auto render = [&] {
    const uint64_t version = dialog.version();
    if (version == shownVersion) return;
    shownVersion = version;
    const std::string output = dialog.Text(kFieldOutput);
    if (output != shownOutput) {
      shownOutput = output;
      if (!output.empty()) QelDialogMessage("Output file: " + output, 0);
    }
    const std::string size = dialog.Text(kFieldSize);
    if (size != shownSize) {
      shownSize = size;
      if (!size.empty()) QelDialogMessage("File size: " + size, 0);
    }
    const std::string status = dialog.Text(kFieldStatus);
    const bool urgent = status != shownStatus;
    shownStatus = status;
    if (!status.empty()) StatusShowLine(dialog.StatusLine(), urgent);
  };

  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (StopRequested()) {
      // Ctrl+C is the Cancel button; the next Ctrl+C presses it again.
      ClearStop();
      if (button) button(kButtonCancel, dialog);
    }
    render();
  }
  thread.join();
  render();
  StatusClose(result == 0);
  return result;
}

void QelDialogMessage(std::string_view text, int flag) { StatusMessage(text, flag); }

bool QelDialogAsk(std::string_view question, bool fallback) { return StatusAsk(question, fallback); }

}  // namespace qel
