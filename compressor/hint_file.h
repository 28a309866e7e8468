#pragma once
// The hint file: per-frame rate settings and key frames for ranges of frames.
// One range per line: StartFrame EndFrame DataRate KeyFrame, separated by
// blanks; frame numbers count from the run's first frame number; "*" or a
// missing field leaves that setting alone; later lines overwrite earlier ones.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanthc {

// Longest line read; characters beyond it are dropped.
inline constexpr size_t kHintLineMax = 127;

struct FrameHints {
  std::vector<uint8_t> keyFrame;      // one per frame; frame 0 starts as 1
  std::vector<int32_t> rateOverride;  // one per frame; -1 none
};

// What a hint's DataRate needs to become a rate setting.
struct HintContext {
  int32_t firstFrameNumber = 1;  // the number of the first frame
  int32_t frameCount = 0;        // frames of the run (the ring frame included)
  // Turns -1 to -200 (percent of the original size) into bytes per second.
  uint64_t originalSize = 0;
  uint32_t readerFrames = 0;
  uint32_t duration10us = 0;
};

// Sets up the arrays for `frameCount` frames.
void InitHints(FrameHints& hints, int32_t frameCount);

// Applies one line. A DataRate that is no rate setting (101 to 999, -201 to
// -400, below -600, or a size percentage on an untimed input) is ignored and
// a warning is added to `warnings`.
void ApplyHintLine(std::string line, const HintContext& context, FrameHints& hints,
                   std::vector<std::string>* warnings);

// Applies every line of a text (lines end at LF; a CR before it is dropped;
// lines longer than kHintLineMax are cut).
void ApplyHintText(std::string_view text, const HintContext& context, FrameHints& hints,
                   std::vector<std::string>* warnings);

// Reads the hint file `name`. False when it cannot be opened.
bool ReadHintFile(const std::string& name, const HintContext& context, FrameHints& hints,
                  std::vector<std::string>* warnings);

}  // namespace zanthc
