#pragma once
// Figures over the frame size table, and the per-frame decode times.

#include <cstdint>

#include "decoder/zanth.h"

namespace zanth {

struct SizeFigures {
  uint64_t total = 0;          // masked sizes of every record
  uint32_t largest = 0;        // largest entry, flag bits included
  uint32_t average = 0;        // total / records
  uint32_t peakSecondBytes = 0;
  uint32_t peakSecondFrame = 0;  // 1 + first frame of the peak second
};

// `sizes` as in the file. The one-second peak compares the sums of
// `framesPerSecond` consecutive masked sizes for the windows starting at
// frames 1 to count - 1 - framesPerSecond (the first wins on ties); when the
// file is shorter than a second plus one frame the peak is the total at frame 1.
SizeFigures MeasureFrameSizes(const uint32_t* sizes, uint32_t count, uint32_t framesPerSecond);

// Frame duration from frameRate: ms x 100, or the magnitude in 10-us units.
uint32_t PeriodFromFrameRate(int32_t frameRate);

// Adds one frame's decode time and keeps the two slowest.
void RecordFrameTime(ZanthStatistics& s, uint32_t frame, uint32_t ms);

}  // namespace zanth
