#pragma once
// The progress callback that the tools hand to the graphics readers and
// writers: (text, kind) returning the caller's stop flag. Kind 0 progress,
// 1 status text, 2 error (the caller shows it and sets its stop flag), 3 stop
// request. A null callback is allowed: reports are then dropped.

#include <cstdarg>
#include <string>

using GFileProgress = int (*)(const char* text, int kind);

namespace qelgfx {

constexpr int kProgressTick = 0;
constexpr int kProgressStatus = 1;
constexpr int kProgressError = 2;
constexpr int kProgressStop = 3;

// Sends `text` with `kind`; returns the stop flag (0 without a callback).
int Report(GFileProgress progress, int kind, const std::string& text);

// printf-style text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qelgfx
