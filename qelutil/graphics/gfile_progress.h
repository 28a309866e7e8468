#pragma once
// How the graphics readers and writers report: through the progress routine
// of qelutil/progress.h, (text, kind) returning the stop flag. Kind 0
// progress, 1 status text, 2 error (the caller shows it and sets its stop
// flag), 3 stop request. An empty routine is allowed: reports are dropped.

#include <string>

#include "qelutil/progress.h"

using GFileProgress = qel::ProgressCallback;

namespace qelgfx {

constexpr int kProgressTick = qel::kProgressUpdate;
constexpr int kProgressStatus = qel::kProgressStatus;
constexpr int kProgressError = qel::kProgressError;
constexpr int kProgressStop = qel::kProgressStop;

// Sends `text` with `kind`; returns the stop flag (false without a routine).
inline bool Report(const GFileProgress& progress, int kind, const std::string& text) {
  return qel::Report(progress, text, kind);
}

// printf-style text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qelgfx
