#pragma once
// The progress routine that every program hands to the library's readers and
// writers, and the one stop flag of a run.
//
// A routine takes (text, kind) and returns the stop flag:
//   kind 0  progress text; shown at most every 250 ms
//   kind 1  status text; shown at once
//   kind 2  error; shown as a message, sets the stop flag
//   kind 3  stop request; sets the stop flag
// A reader or writer that fails to open reports through kind 2 before it
// returns nothing, and stops its work as soon as the routine returns true.
//
// The stop flag is process-wide: Ctrl+C (SIGINT) and SIGTERM set it through a
// handler that does nothing else, and the run notices it at its next check and
// cleans up on its normal path.

#include <functional>
#include <string_view>

namespace qel {

enum ProgressKind : int {
  kProgressUpdate = 0,
  kProgressStatus = 1,
  kProgressError = 2,
  kProgressStop = 3,
};

// Returns the stop flag. May be empty where the Parts pass no routine.
using ProgressCallback = std::function<bool(std::string_view text, int kind)>;

// Reports through an optional routine; returns the stop flag (false without one).
inline bool Report(const ProgressCallback& progress, std::string_view text, int kind) {
  return progress ? progress(text, kind) : false;
}

// The stop flag. Safe to read and set from any thread; a signal handler sets it.
bool StopRequested();
void RequestStop();
void ClearStop();

// Installs the SIGINT/SIGTERM handler, which sets the stop flag and nothing
// else (SIGQUIT, Ctrl+Backslash, still ends a process that never looks at the flag).
void InstallStopHandler();

// The routine that the compressor and the tools share: kind 3 sets the stop
// flag; kind 2 shows the text with StatusMessage (flag 1) and sets it; kind 1
// shows it on the status line at once; kind 0 at most every 250 ms. Returns
// the stop flag.
bool StandardProgress(std::string_view text, int kind);

// The plain-function form of a routine (returns the stop flag as 0 or 1), for
// readers and writers that take a function pointer.
using ProgressRoutine = int (*)(const char* text, int kind);

// StandardProgress in that form; a null text counts as empty.
int StandardProgressRoutine(const char* text, int kind);

}  // namespace qel
