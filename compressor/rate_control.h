#pragma once
// Rate control of one frame: the error threshold that fits the frame's byte
// budget (or that an error percentage names), the leftover budget spent on
// exact blocks, the kind of every block and the picture the decoder will show.

#include <cstdint>
#include <functional>

#include "compressor/block_analysis.h"

namespace zanthc {

// Error thresholds for the error-percentage settings 0 to 100.
extern const uint32_t kErrorThresholds[101];

// Block words handed to the run former: 0 full block, kWordSkip skip block,
// kWordSolid plus the colour for a solid block, the two-colour descriptor for
// a two-colour block.
inline constexpr uint32_t kWordFull = 0;
inline constexpr uint32_t kWordSkip = 0x8100;
inline constexpr uint32_t kWordSolid = 0x8000;

enum class BlockKind : uint8_t { kTwoColour = 0, kFull = 1, kSkip = 2, kSolid = 3 };

// The normal classification at threshold T; ties go to the cheaper kind.
inline BlockKind NormalKind(uint32_t skip, uint32_t solid, uint32_t two, uint32_t threshold) {
  if (skip <= threshold) return BlockKind::kSkip;
  if (solid <= threshold) return BlockKind::kSolid;
  if (two <= threshold) return BlockKind::kTwoColour;
  return BlockKind::kFull;
}

// Bytes the frame would take at threshold T: runs of one kind (solid runs of
// one colour) cut by the run-length rule; per piece skip 1, solid 2,
// two-colour 1 + 4 per block, full 1 + 16 per block.
uint64_t EstimateSize(const BlockAnalysis& analysis, uint32_t threshold);

// The binary search for the threshold: the largest estimate within the
// budget wins, and when none fits, the smallest one above it. `count`
// receives the estimate of the threshold returned (0x0FFFFFFF when none was
// recorded).
uint32_t SearchThreshold(const std::function<uint64_t(uint32_t)>& estimate, uint64_t budget, uint64_t* count);

struct RateInputs {
  uint32_t duration10us = 0;       // frame duration D
  uint64_t originalFrameSize = 0;  // the frame's size in the input
  uint32_t soundEstimate = 0;      // sound bytes per frame
};

struct ThresholdChoice {
  uint32_t threshold = 0;
  int64_t leftover = 0;  // bytes of budget left for exact blocks
};

// Chooses the threshold for the rate setting `rate` (1000 and up bytes per
// second, 0 to 100 percent of error, -401 to -600 percent of the frame's own
// size; the last is turned into bytes per second and stored back).
ThresholdChoice ChooseThreshold(const BlockAnalysis& analysis, int32_t& rate, const RateInputs& inputs);

// The per-frame byte budget of a bytes-per-second setting.
uint64_t FrameBudget(int32_t bytesPerSecond, uint32_t duration10us, uint32_t soundEstimate);

// Largest bytes-per-second value a setting may take: /N and /K above it are
// refused, a hint file's rate above it is taken as it, with a warning.
inline constexpr int64_t kMaxBytesPerSecond = 0x55555555;

// -1 to -200, percent of the original size: bytes per second. 0 when the
// input has no frame timing or no frames.
int32_t SizePercentToRate(int32_t value, uint64_t originalSize, uint32_t readerFrames, uint32_t duration10us);

// True when more than `limit` blocks would change at threshold T.
bool AutoKeyFires(const BlockAnalysis& analysis, uint32_t threshold, uint32_t limit);

// Decides every block (spending the leftover budget on exact blocks first),
// writes the block words and updates the reconstruction; saves the current
// blocks as the previous source.
void ClassifyBlocks(BlockAnalysis& analysis, uint32_t threshold, int64_t leftover, uint32_t* words);

// Codes block j as `kind`: its block word and the picture the decoder will
// show for it.
void ShowBlock(BlockAnalysis& analysis, uint32_t j, BlockKind kind, uint32_t* words);

}  // namespace zanthc
