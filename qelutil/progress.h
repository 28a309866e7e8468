#pragma once
// The progress routine that every program hands to the library's readers and
// writers, and the one stop flag of a run.
//
// A routine takes (text, kind) and returns the stop flag; the kinds are
// ProgressKind's below. A reader or writer that fails to open reports an error before it
// returns nothing, and stops its work as soon as the routine returns true.
//
// The stop flag is process-wide: Ctrl+C (SIGINT) and SIGTERM set it through a
// handler that does nothing else, and the run notices it at its next check and
// cleans up on its normal path.

#include <cstdint>
#include <functional>
#include <string_view>

namespace qel {

enum class ProgressKind : uint8_t {
  kUpdate = 0,  // progress text; shown at most every 250 ms
  kStatus = 1,  // status text; shown at once
  kError = 2,   // an error; shown as a message, sets the stop flag
  kStop = 3,    // a stop request; sets the stop flag
};

// Returns the stop flag. May be empty where the Parts pass no routine.
using ProgressCallback = std::function<bool(std::string_view text, ProgressKind kind)>;

// Reports through an optional routine; returns the stop flag (false without one).
inline bool Report(const ProgressCallback& progress, std::string_view text, ProgressKind kind) {
  return progress ? progress(text, kind) : false;
}

// The stop flag. Safe to read and set from any thread; a signal handler sets it.
bool StopRequested();
void RequestStop();
void ClearStop();

// Installs the SIGINT/SIGTERM handler, which sets the stop flag and nothing
// else (SIGQUIT, Ctrl+Backslash, still ends a process that never looks at the flag).
void InstallStopHandler();

// The routine that the compressor and the tools share: kStop sets the stop
// flag; kError shows the text with StatusMessage (MessageKind::kError) and
// sets it; kStatus shows it on the status line at once; kUpdate at most every
// 250 ms. Returns the stop flag.
bool StandardProgress(std::string_view text, ProgressKind kind);

// The plain-function form of a routine (returns the stop flag as 0 or 1), for
// readers and writers that take a function pointer.
using ProgressRoutine = int (*)(const char* text, ProgressKind kind);

// StandardProgress in that form; a null text counts as empty.
int StandardProgressRoutine(const char* text, ProgressKind kind);

}  // namespace qel
