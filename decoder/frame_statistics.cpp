/*
 * Derives totals, average, largest entry and busiest one-second window from the frame size table.
 * It also converts the header frame rate to a period and keeps running decode-time figures.
 */
#include "decoder/frame_statistics.h"

namespace zanth {

SizeFigures MeasureFrameSizes(const uint32_t* sizes, uint32_t count, uint32_t framesPerSecond) {
  SizeFigures f;
  for (uint32_t i = 0; i < count; ++i) {
    // The low two bits of each entry are masked off for sums, while largest keeps the raw entry.
    f.total += sizes[i] & ~3u;
    if (sizes[i] > f.largest) f.largest = sizes[i];
  }
  f.average = count ? static_cast<uint32_t>(f.total / count) : 0;
  const uint64_t fps = framesPerSecond;
  if (count == 0 || count - 1 < fps) {
    f.peakSecondBytes = static_cast<uint32_t>(f.total > 0xFFFFFFFFu ? 0xFFFFFFFFu : f.total);
    f.peakSecondFrame = 1;
    return f;
  }
  // Window sums by sliding: window starting at s covers s .. s + fps - 1.
  uint64_t sum = 0;
  for (uint32_t i = 1; i <= fps; ++i) sum += sizes[i] & ~3u;
  uint64_t best = 0;
  bool found = false;
  // Starts run from 1 while start + fps + 1 <= count. For example, count 30 and fps 25 give starts
  // 1 to 4, and peakSecondFrame records start + 1.
  for (uint64_t start = 1; start + fps + 1 <= count; ++start) {
    if (start > 1) sum += (sizes[start + fps - 1] & ~3u) - uint64_t{sizes[start - 1] & ~3u};
    if (!found || sum > best) {
      best = sum;
      f.peakSecondFrame = static_cast<uint32_t>(start + 1);
      found = true;
    }
  }
  f.peakSecondBytes = static_cast<uint32_t>(best > 0xFFFFFFFFu ? 0xFFFFFFFFu : best);
  return f;
}

uint32_t PeriodFromFrameRate(int32_t frameRate) {
  if (frameRate > 0) {
    const uint64_t p = uint64_t(frameRate) * 100;
    return p > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(p);
  }
  // Zero and negative rates give their magnitude; negating in 64 bits keeps INT32_MIN from
  // overflowing. For example, -1000 gives 1000.
  return static_cast<uint32_t>(-int64_t{frameRate});
}

// A new slowest moves the old one into second place. A time equal to the slowest only replaces the
// second if it is above it.
void RecordFrameTime(ZanthStatistics& s, uint32_t frame, uint32_t ms) {
  s.totalDecodeMs += ms;
  if (ms > s.slowestFrameMs) {
    s.secondSlowestFrameMs = s.slowestFrameMs;
    s.secondSlowestFrame = s.slowestFrame;
    s.slowestFrameMs = ms;
    s.slowestFrame = frame;
  } else if (ms > s.secondSlowestFrameMs) {
    s.secondSlowestFrameMs = ms;
    s.secondSlowestFrame = frame;
  }
}

}  // namespace zanth
