#pragma once
// The first pass's view of a frame: its 4x4 blocks, the blocks the decoder
// shows (the reconstruction), and per block what each block kind would cost
// in picture error. Results persist from frame to frame, so that blocks whose
// source did not change are not fitted again.

#include <cstdint>
#include <vector>

#include "compressor/colour_fit.h"
#include "compressor/distance_table.h"

namespace zanthc {

// Where a frame's pixels come from: rows of `rowWidth` bytes, coded rows
// `rowStep` bytes apart (twice the row width when every other row is coded).
struct FrameLayout {
  int32_t codedWidth = 0;   // pixels per coded row (a multiple of 4)
  int32_t codedHeight = 0;  // coded rows (a multiple of 4)
  int32_t rowStep = 0;      // bytes between coded rows in the reader's buffer
  uint32_t blocksPerRow() const { return static_cast<uint32_t>(codedWidth / 4); }
  uint32_t blockCount() const { return static_cast<uint32_t>(codedWidth / 4) * static_cast<uint32_t>(codedHeight / 4); }
};

// Copies the blocks of a frame (16 bytes each, rows of four, in block order).
void GatherBlocks(const uint8_t* pixels, const FrameLayout& layout, uint8_t* blocks);
// The reverse: blocks back into raster rows of codedWidth bytes.
void ScatterBlocks(const uint8_t* blocks, const FrameLayout& layout, uint8_t* raster);

class BlockAnalysis {
 public:
  BlockAnalysis(const FrameLayout& layout, int threads, BestColourFn best);

  const FrameLayout& layout() const { return layout_; }
  uint32_t blockCount() const { return count_; }

  // Rebuilds the distance table after a palette change.
  void SetPalette(const uint8_t* palette) { table_.Build(palette); }
  const DistanceTable& table() const { return table_; }

  // The current frame's blocks from the reader's buffer.
  void Gather(const uint8_t* pixels) { GatherBlocks(pixels, layout_, current_.data()); }

  // The costs of every block for the gathered frame.
  void ComputeCosts(bool keyFrame, bool paletteChanged, PaletteRange range);

  // The next frame changes the palette: blocks that the next frame repeats
  // exactly are coded exactly now (each cost that is not 0 becomes kCostForced).
  void ApplyNextFrameRule(const uint8_t* nextPixels);

  // A frame turned into a key frame: blocks not fitted yet (skip cost 0) are
  // fitted, and no block may be skipped.
  void MakeKeyFrame(PaletteRange range);

  // Saves the current blocks as the previous source blocks.
  void SaveSource() { previous_ = current_; }

  std::vector<uint32_t> skip, solid, two, descriptor;
  std::vector<uint8_t> solidColour;

  const uint8_t* current() const { return current_.data(); }
  uint8_t* reconstruction() { return reconstruction_.data(); }
  const uint8_t* reconstruction() const { return reconstruction_.data(); }

 private:
  void Fit(uint32_t block, PaletteRange range);
  void CopyFit(uint32_t from, uint32_t to);

  // The steps of ComputeCosts.
  // The skip cost of every block (the error of leaving the shown block) and
  // what the block needs: nothing (skip costs 0), its earlier fit (its source
  // did not change), or a new fit.
  void ComputeSkipCosts(bool keyFrame, bool paletteChanged, PaletteRange range);
  // A block to fit that is identical to one of the previous row's worth of
  // blocks takes that block's fit (copySource_).
  void FindTwins();
  // Fits the blocks that need it; twins copy their fit.
  void FitChangedBlocks(PaletteRange range);
  // A block that the decoder already shows as a cheaper kind would render it
  // is never coded again at a higher price: its skip cost becomes that kind's.
  void PriceShownBlocks();

  FrameLayout layout_;
  uint32_t count_;
  int threads_;
  BestColourFn best_;
  DistanceTable table_;
  std::vector<uint8_t> current_, previous_, reconstruction_;
  std::vector<uint8_t> state_;        // per block: what this frame's cost step needs
  std::vector<int32_t> copySource_;   // per block: the earlier identical block, or -1
  std::vector<uint16_t> hash_;        // per block: a hash of its pixels
  std::vector<uint32_t> bucket_;      // per hash: blocks with a skip cost other than 0
};

}  // namespace zanthc
