#pragma once
// The status window of the compressor and the tools, on the terminal.
//
// Messages go to the console (qelutil/console.h): MessageKind::kInfo to
// standard output, kError (errors and warnings) to standard error, prefixed
// with the program name. Texts may separate lines with CR LF; they are written with LF.
//
// The status line shows the latest status text with the elapsed time, and,
// when the text holds "N of M" (such as "Analyzing frame 12 of 300"), the
// percent done and the time left. When standard error is a terminal the line
// is redrawn in place with a carriage return; otherwise (a log) it is written
// as a plain line when a status text (ProgressKind::kStatus) arrives and at
// most every 10 seconds for progress texts (kUpdate). Messages first clear a live line.
//
// The status option "/#": absent or any other value, the line follows the
// terminal as above; /#0 shows no status line; /#1 always plain lines; /#2
// always the live line.
//
// All calls are safe from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qel {

// Takes the "/#" value and whether it was given.
void StatusInit(int32_t option, bool present);

// Installs the Ctrl+C handler that sets the stop flag. Always true (one run
// per process; nothing to check against).
bool StatusCheck();

// Starts the status display: the banner line goes to standard error (the
// title is kept for StatusMessageTitle). `cancel` (optional) runs on the
// calling thread of StatusPoll once the stop flag is seen set.
void StatusOpen(std::string_view title, std::string_view banner, std::function<void()> cancel = {});

// Shows a status text. `urgent` texts (status) are always written; others
// (progress) are written at most every 10 seconds in a log.
void StatusSet(std::string_view text, bool urgent = true);

// Where a message goes (see above).
enum class MessageKind : uint8_t {
  kInfo = 0,   // what the run produced, to standard output
  kError = 1,  // an error or a warning, to standard error after the program's name
};

// Shows a message.
void StatusMessage(std::string_view text, MessageKind kind);

// A usage text as it stands (no program name before it): to standard output
// when it was asked for (--help), to standard error after a usage error.
void StatusUsage(std::string_view text, bool usageError);

// A message with a title line: the title, then the text.
void StatusMessageTitle(std::string_view text, std::string_view title, MessageKind kind);

// Shows a status line composed by the caller (no time added), like StatusSet.
void StatusShowLine(std::string_view line, bool urgent);

// Asks a yes/no question on the terminal, with the status line out of the
// way; `fallback` without a terminal (see AskYesNo in qelutil/console.h).
bool StatusAsk(std::string_view question, bool fallback);

// Runs the cancel routine once when the stop flag is set; returns the flag.
bool StatusPoll();

// Ends the status line (a live line gets its final newline).
void StatusClose(bool success);

// Takes the status line away for good before a run's closing summary: a live
// line is cleared and nothing redraws it, so the summary is the last thing
// printed. Later status texts are not shown.
void StatusRetire();

// The form of the status line, apart so that tests can drive it.
class ProgressLine {
 public:
  enum class Mode { kOff, kPlain, kLive };
  // A live line is cut to `columns` - 1 characters (when above 0), so that it
  // never wraps and the carriage return still reaches its start.
  explicit ProgressLine(Mode mode, int columns = 0) : mode_(mode), columns_(columns) {}

  // The bytes to write for a new status text at `nowMs`, `startMs` being the
  // start of the run; empty when nothing is to be written now.
  std::string Update(std::string_view text, bool urgent, uint64_t nowMs, uint64_t startMs);
  // The same for a line that is already composed.
  std::string Show(std::string line, bool urgent, uint64_t nowMs);
  // The bytes that remove a live line before a message (empty otherwise).
  std::string Clear();
  // The bytes that redraw the live line after a message.
  std::string Redraw();
  // The bytes that end the display.
  std::string Finish();

 private:
  Mode mode_;
  int columns_ = 0;
  bool shown_ = false;  // a live line is on the screen
  bool anyLine_ = false;
  uint64_t lastPlainMs_ = 0;
  std::string line_;    // the live line without control bytes
};

// "label  37%  0:12 elapsed  0:20 left" (percent and time left only when the
// text holds "N of M" with M above 0).
std::string FormatStatusLine(std::string_view text, uint64_t elapsedMs);

}  // namespace qel
