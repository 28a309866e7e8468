#pragma once
// Decoding the video part of a frame record: runs of 4x4 blocks (two-colour,
// full, skip, solid) read with the four video trees, written straight into
// the caller's buffer in one of six layouts (8 or 16 bits per pixel; normal,
// Y-doubled or Y-interlaced), plus the changed-block map.
//
// The stream, least significant bit first, is a sequence of runs until every
// block of the image has been visited: a block-type value (type in bits 0-1,
// run-length index in bits 2-7, solid colour in bits 8-15), for ZTH4 full
// runs one or two mode bits, then per block its values.

#include <cstddef>
#include <cstdint>

#include "decoder/big_tree.h"

namespace zanth {

enum class YMode { kNone = 0, kInterlace = 1, kDouble = 2 };

// Where decoded pixels go.
struct VideoTarget {
  uint8_t* origin = nullptr;      // the frame's top-left pixel
  ptrdiff_t pitch = 0;            // bytes from one visual line to the next (negative bottom-up)
  int bytesPerPixel = 1;          // 1, or 2 with `colours`
  YMode yMode = YMode::kNone;
  const uint16_t* colours = nullptr;  // 256 entries for 16-bit output
  uint32_t visibleBlocksX = 0;    // blocks that fit the buffer; others are decoded but not drawn
  uint32_t visibleBlocksY = 0;
};

struct VideoFormat {
  uint32_t blocksX = 0;  // width / 4
  uint32_t blocksY = 0;  // stored height / 4
  bool zth4 = false;     // full blocks carry mode bits
};

// Bytes of the changed-block map for a format: one per 16 blocks, plus spare.
inline size_t ChangedMapBytes(const VideoFormat& f) { return size_t{f.blocksX} * f.blocksY / 16 + 32; }

// Run lengths in blocks by 6-bit index.
inline uint32_t RunLength(uint32_t index) {
  return index < 59 ? index + 1 : 128u << (index - 59);
}

// Decodes one frame. `map` (ChangedMapBytes) receives 1 for each group of 16
// blocks in scan order that holds a non-skip block, 0 otherwise. Returns false
// when the data ended before every block was visited (the blocks decoded
// before that point are drawn; the rest are untouched).
using DecodeVideoFn = bool (*)(const uint8_t* data, size_t size, VideoTrees& trees, const VideoFormat& format,
                               const VideoTarget& target, uint8_t* map);

// One decoder per layout: [bytesPerPixel - 1][YMode].
struct VideoDecoderTable {
  DecodeVideoFn decode[2][3];
  DecodeVideoFn Get(const VideoTarget& t) const {
    return decode[t.bytesPerPixel - 1][static_cast<int>(t.yMode)];
  }
};

const VideoDecoderTable& ScalarVideoDecoders();
// The SSE2 decoders, or null when this build or processor has none.
const VideoDecoderTable* Sse2VideoDecoders();

}  // namespace zanth
