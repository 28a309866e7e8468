#pragma once
// How the graphics readers and writers report: through the progress routine
// of qelutil/progress.h, (text, qel::ProgressKind) returning the stop flag.
// An empty routine is allowed: reports are dropped.

#include <string>

#include "qelutil/progress.h"

namespace qel::graphics {

using GFileProgress = qel::ProgressCallback;

// Sends `text` with `kind`; returns the stop flag (false without a routine).
inline bool Report(const GFileProgress& progress, qel::ProgressKind kind, const std::string& text) {
  return qel::Report(progress, text, kind);
}

// printf-style text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qel::graphics
