/*
 * Keeps one process-wide status state behind a mutex and turns status texts and messages into
 * bytes for the console streams. ProgressLine decides what each text becomes in its mode: nothing,
 * a throttled plain line, or a live line redrawn with a carriage return. The Status functions
 * write its Clear bytes before any message or question and its Redraw bytes after, so output never
 * lands inside a live line. StatusOpen sets the mode and start time, StatusPoll runs the cancel
 * routine at most once per StatusOpen, and StatusRetire switches the line off.
 */
#include "qelutil/status.h"

#include <cctype>
#include <mutex>
#include <ostream>

#include "qelutil/console.h"
#include "qelutil/progress.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"

namespace qel {
namespace {

constexpr uint64_t kPlainLineIntervalMs = 10000;

// Reads "N of M" from a text: the last such pair.
bool FindFraction(std::string_view text, uint64_t& done, uint64_t& total) {
  bool found = false;
  // Every " of " is tried and later matches overwrite earlier ones, so "file 2 of 5, frame 12 of
  // 300" gives 12 and 300.
  for (size_t at = text.find(" of "); at != std::string_view::npos; at = text.find(" of ", at + 1)) {
    size_t b = at;
    while (b > 0 && std::isdigit(static_cast<unsigned char>(text[b - 1]))) --b;
    size_t e = at + 4;
    while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
    // Each side needs at least one digit and at most 18 digits, which keeps stoull within
    // uint64_t; a zero total is skipped because it would be divided by later.
    if (b == at || e == at + 4 || at - b > 18 || e - at - 4 > 18) continue;
    const uint64_t n = std::stoull(std::string(text.substr(b, at - b)));
    const uint64_t m = std::stoull(std::string(text.substr(at + 4, e - at - 4)));
    if (m == 0) continue;
    // Done is clamped to the total, so the percent never exceeds 100 and the time left never goes
    // negative.
    done = n > m ? m : n;
    total = m;
    found = true;
  }
  return found;
}

std::string Lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly followed by LF is dropped; a lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  // The text always ends with a newline, so an empty text becomes a single blank line.
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

struct StatusState {
  std::mutex mutex;
  int32_t option = -1;
  bool optionGiven = false;
  std::string title;
  std::function<void()> cancel;
  bool cancelRan = false;
  uint64_t startMs = 0;
  ProgressLine line{ProgressLine::Mode::kPlain};
};

StatusState& State() {
  static StatusState state;
  return state;
}

ProgressLine::Mode ModeFor(const StatusState& s, const Console& c) {
  // Only the values 0, 1 and 2 force a mode; an absent option or any other value follows whether
  // standard error is a terminal.
  if (s.optionGiven && s.option == 0) return ProgressLine::Mode::kOff;
  if (s.optionGiven && s.option == 1) return ProgressLine::Mode::kPlain;
  if (s.optionGiven && s.option == 2) return ProgressLine::Mode::kLive;
  return c.errorIsTerminal ? ProgressLine::Mode::kLive : ProgressLine::Mode::kPlain;
}

void Write(std::ostream* stream, const std::string& bytes) {
  if (stream && !bytes.empty()) *stream << bytes << std::flush;
}

}  // namespace

std::string FormatStatusLine(std::string_view text, uint64_t elapsedMs) {
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  uint64_t done = 0;
  uint64_t total = 0;
  if (FindFraction(text, done, total)) {
    // Worked numbers: "12 of 300" after 12000 ms gives 4%, and 12000 × 288 / 12 = 288000 ms left.
    // When done is 0, the time left is omitted.
    const uint64_t percent = done * 100 / total;
    line += "  " + std::to_string(percent) + "%";
    line += "  " + ShortTime(elapsedMs) + " elapsed";
    if (done > 0) {
      const double left = static_cast<double>(elapsedMs) * static_cast<double>(total - done) / static_cast<double>(done);
      line += "  " + ShortTime(static_cast<uint64_t>(left)) + " left";
    }
  } else {
    line += "  " + ShortTime(elapsedMs) + " elapsed";
  }
  return line;
}

std::string ProgressLine::Update(std::string_view text, bool urgent, uint64_t nowMs, uint64_t startMs) {
  return Show(FormatStatusLine(text, nowMs >= startMs ? nowMs - startMs : 0), urgent, nowMs);
}

std::string ProgressLine::Show(std::string line, bool urgent, uint64_t nowMs) {
  switch (mode_) {
    case Mode::kOff:
      return {};
    case Mode::kPlain:
      // In plain mode, a non-urgent line within 10 s of the last written line is dropped; the
      // first line always goes out, and urgent lines also restart the interval.
      if (!urgent && anyLine_ && nowMs - lastPlainMs_ < kPlainLineIntervalMs) return {};
      anyLine_ = true;
      lastPlainMs_ = nowMs;
      return line + "\n";
    case Mode::kLive:
      // Cutting to columns - 1 keeps the line from wrapping; a width of 0 or 1 leaves the line
      // whole.
      if (columns_ > 1 && line.size() > static_cast<size_t>(columns_ - 1)) line.resize(static_cast<size_t>(columns_ - 1));
      line_ = line;
      shown_ = true;
      return Redraw();
  }
  return {};
}

std::string ProgressLine::Clear() {
  if (!shown_) return {};
  shown_ = false;
  // A carriage return followed by erase-to-end-of-line wipes the live line.
  return "\r\x1b[K";
}

std::string ProgressLine::Redraw() {
  // With no text yet, there is nothing to redraw; a plain or off line never redraws.
  if (mode_ != Mode::kLive || line_.empty()) return {};
  shown_ = true;
  return "\r" + line_ + "\x1b[K";
}

std::string ProgressLine::Finish() {
  if (!shown_) return {};
  shown_ = false;
  line_.clear();
  return "\n";
}

void StatusInit(int32_t option, bool present) {
  StatusState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.option = option;
  s.optionGiven = present;
}

bool StatusCheck() {
  InstallStopHandler();
  return true;
}

void StatusOpen(std::string_view title, std::string_view banner, std::function<void()> cancel) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.title = std::string(title);
  s.cancel = std::move(cancel);
  s.cancelRan = false;
  s.startMs = c.clockMs();
  s.line = ProgressLine(ModeFor(s, c), c.columns);
  // The banner is suppressed only by /#0, so it still appears in a log when plain lines are
  // chosen.
  if (!banner.empty() && !(s.optionGiven && s.option == 0)) Write(c.err, Lines(banner));
}

void StatusSet(std::string_view text, bool urgent) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Update(text, urgent, c.clockMs(), s.startMs));
}

void StatusMessage(std::string_view text, MessageKind kind) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Clear());
  if (kind == MessageKind::kError) {
    Write(c.err, ProgramName() + ": " + Lines(text));
  } else {
    Write(c.out, Lines(text));
  }
  Write(c.err, s.line.Redraw());
}

void StatusUsage(std::string_view text, bool usageError) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Clear());
  Write(usageError ? c.err : c.out, Lines(text));
  Write(c.err, s.line.Redraw());
}

void StatusMessageTitle(std::string_view text, std::string_view title, MessageKind kind) {
  std::string full(title);
  full += "\n";
  full += text;
  StatusMessage(full, kind);
}

void StatusShowLine(std::string_view line, bool urgent) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Show(std::string(line), urgent, c.clockMs()));
}

bool StatusAsk(std::string_view question, bool fallback) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Clear());
  const bool answer = AskYesNo(question, fallback);
  Write(c.err, s.line.Redraw());
  return answer;
}

bool StatusPoll() {
  if (!StopRequested()) return false;
  std::function<void()> cancel;
  {
    StatusState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.cancelRan) {
      s.cancelRan = true;
      // The routine is copied under the lock and called after the lock is released, so the cancel
      // routine can call Status functions without blocking on the non-recursive mutex.
      cancel = s.cancel;
    }
  }
  if (cancel) cancel();
  return true;
}

void StatusRetire() {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Clear());
  // An off line makes every later Show, Redraw, Clear and Finish return nothing, so later status
  // texts are not shown.
  s.line = ProgressLine(ProgressLine::Mode::kOff);
}

void StatusClose(bool) {
  StatusState& s = State();
  const Console& c = CurrentConsole();
  std::lock_guard<std::mutex> lock(s.mutex);
  Write(c.err, s.line.Finish());
}

}  // namespace qel
