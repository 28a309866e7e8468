#pragma once
// The run loop shared by the scalar and SIMD video decoders. A kernel set K
// provides:
//   static void TwoColour(uint8_t px[16], uint32_t low, uint32_t high, uint32_t pattern);
//   static void Fill(uint8_t px[16], uint32_t colour);
//   template <int Bpp, YMode Y> static void Put(uint8_t* dst, ptrdiff_t pitch,
//                                               const uint8_t px[16], const uint16_t* colours);
// Only this header's includers instantiate it, each with its own compiler flags.

#include <cstring>

#include "decoder/video_decode.h"

namespace zanth::video_detail {

// Walks the blocks of a run, giving each visible block's first output byte.
class BlockCursor {
 public:
  BlockCursor(const VideoFormat& f, const VideoTarget& t)
      : blocksX_(f.blocksX), visX_(t.visibleBlocksX), visY_(t.visibleBlocksY), origin_(t.origin),
        blockStep_(4 * t.bytesPerPixel),
        rowStep_(t.pitch * 4 * (t.yMode == YMode::kNone ? 1 : 2)) {}

  // Null when the block lies outside the buffer.
  uint8_t* Current() const { return visible_ ? rowStart_ + static_cast<ptrdiff_t>(x_) * blockStep_ : nullptr; }

  void Next() {
    if (++x_ == blocksX_) {
      x_ = 0;
      ++y_;
      rowStart_ += rowStep_;
      visibleRow_ = y_ < visY_;
    }
    visible_ = visibleRow_ && x_ < visX_;
  }

  // Moves over n blocks without touching them.
  void Skip(uint32_t n) {
    const uint32_t pos = x_ + n;
    const uint32_t rows = pos / blocksX_;
    x_ = pos % blocksX_;
    y_ += rows;
    rowStart_ += rowStep_ * static_cast<ptrdiff_t>(rows);
    visibleRow_ = y_ < visY_;
    visible_ = visibleRow_ && x_ < visX_;
  }

 private:
  uint32_t blocksX_, visX_, visY_;
  uint8_t* origin_;
  ptrdiff_t blockStep_, rowStep_;
  uint32_t x_ = 0, y_ = 0;
  uint8_t* rowStart_ = origin_;
  bool visibleRow_ = visY_ > 0;
  bool visible_ = visX_ > 0 && visY_ > 0;
};

inline void PutPair(uint8_t* row, uint32_t first, uint32_t second) {
  row[0] = static_cast<uint8_t>(second);
  row[1] = static_cast<uint8_t>(second >> 8);
  row[2] = static_cast<uint8_t>(first);
  row[3] = static_cast<uint8_t>(first >> 8);
}

// Reads the pixels of one full block in the given ZTH4 mode (0 normal, 1 paired rows, 2 double).
template <class Bits>
inline void ReadFullBlock(Bits& bits, BigTree& full, int mode, uint8_t px[16]) {
  if (mode == 2) {
    const uint32_t a = full.Decode(bits);
    const uint32_t b = full.Decode(bits);
    const uint8_t al = static_cast<uint8_t>(a), ah = static_cast<uint8_t>(a >> 8);
    const uint8_t bl = static_cast<uint8_t>(b), bh = static_cast<uint8_t>(b >> 8);
    const uint8_t top[4] = {al, al, ah, ah};
    const uint8_t bottom[4] = {bl, bl, bh, bh};
    std::memcpy(px, top, 4);
    std::memcpy(px + 4, top, 4);
    std::memcpy(px + 8, bottom, 4);
    std::memcpy(px + 12, bottom, 4);
  } else if (mode == 1) {
    for (int half = 0; half < 2; ++half) {
      const uint32_t a = full.Decode(bits);
      const uint32_t b = full.Decode(bits);
      PutPair(px + half * 8, a, b);
      std::memcpy(px + half * 8 + 4, px + half * 8, 4);
    }
  } else {
    for (int row = 0; row < 4; ++row) {
      const uint32_t a = full.Decode(bits);
      const uint32_t b = full.Decode(bits);
      PutPair(px + row * 4, a, b);
    }
  }
}

// The runs of each block type. They take the output's pitch and colours as
// values, so the loop keeps them in registers whatever the stores alias.
template <class K, int Bpp, YMode Y>
inline void DecodeTwoColourRun(BitReader& bits, VideoTrees& trees, BlockCursor& cursor, uint32_t run,
                               ptrdiff_t pitch, const uint16_t* colours, uint8_t px[16]) {
  for (uint32_t i = 0; i < run; ++i) {
    const uint32_t c = trees.pair.Decode(bits);
    const uint32_t p = trees.pattern.Decode(bits);
    if (uint8_t* dst = cursor.Current()) {
      K::TwoColour(px, c & 0xFF, c >> 8, p);
      K::template Put<Bpp, Y>(dst, pitch, px, colours);
    }
    cursor.Next();
  }
}

template <class K, int Bpp, YMode Y>
inline void DecodeFullRun(BitReader& bits, BigTree& full, bool zth4, BlockCursor& cursor, uint32_t run,
                          ptrdiff_t pitch, const uint16_t* colours, uint8_t px[16]) {
  int mode = 0;
  if (zth4) mode = bits.ReadBit() ? 2 : (bits.ReadBit() ? 1 : 0);
  for (uint32_t i = 0; i < run; ++i) {
    ReadFullBlock(bits, full, mode, px);
    if (uint8_t* dst = cursor.Current()) K::template Put<Bpp, Y>(dst, pitch, px, colours);
    cursor.Next();
  }
}

// `px` holds the filled block.
template <class K, int Bpp, YMode Y>
inline void PutSolidRun(BlockCursor& cursor, uint32_t run, ptrdiff_t pitch, const uint16_t* colours,
                        const uint8_t px[16]) {
  for (uint32_t i = 0; i < run; ++i) {
    if (uint8_t* dst = cursor.Current()) K::template Put<Bpp, Y>(dst, pitch, px, colours);
    cursor.Next();
  }
}

// Marks the groups of 16 blocks that a run ending at `end` changed; groups
// before `groupsWritten` have their final map byte.
inline void MarkChangedGroups(uint8_t* map, bool skipRun, uint32_t end, uint32_t& groupsWritten) {
  if (skipRun) {
    // Only groups wholly inside the skip run are final (as 0, already cleared).
    if (end / 16 > groupsWritten) groupsWritten = end / 16;
  } else {
    const uint32_t last = (end - 1) / 16;
    if (last >= groupsWritten) {
      std::memset(map + groupsWritten, 1, last + 1 - groupsWritten);
      groupsWritten = last + 1;
    }
  }
}

template <class K, int Bpp, YMode Y>
bool DecodeVideo(const uint8_t* data, size_t size, VideoTrees& trees, const VideoFormat& format,
                 const VideoTarget& target, uint8_t* map) {
  const uint32_t total = format.blocksX * format.blocksY;
  std::memset(map, 0, ChangedMapBytes(format));
  trees.ResetSlots();
  BitReader bits(data, size);
  BlockCursor cursor(format, target);
  const ptrdiff_t pitch = target.pitch;
  const uint16_t* colours = target.colours;
  uint32_t block = 0;
  uint32_t groupsWritten = 0;  // groups before this one have their final map byte
  uint8_t px[16];
  while (block < total) {
    const uint32_t v = trees.type.Decode(bits);
    const uint32_t type = v & 3;
    uint32_t run = RunLength((v >> 2) & 63);
    // The last block of the image ends the frame, even inside a run.
    if (run > total - block) run = total - block;
    switch (type) {
      case 0:
        DecodeTwoColourRun<K, Bpp, Y>(bits, trees, cursor, run, pitch, colours, px);
        break;
      case 1:
        DecodeFullRun<K, Bpp, Y>(bits, trees.full, format.zth4, cursor, run, pitch, colours, px);
        break;
      case 2:
        cursor.Skip(run);
        break;
      default:
        K::Fill(px, v >> 8);
        PutSolidRun<K, Bpp, Y>(cursor, run, pitch, colours, px);
        break;
    }
    block += run;
    MarkChangedGroups(map, type == 2, block, groupsWritten);
    // Checked once per run: the blocks of a run read past the end only as zeros.
    if (bits.overrun()) return false;
  }
  return true;
}

template <class K>
VideoDecoderTable MakeTable() {
  return VideoDecoderTable{{
      {&DecodeVideo<K, 1, YMode::kNone>, &DecodeVideo<K, 1, YMode::kInterlace>, &DecodeVideo<K, 1, YMode::kDouble>},
      {&DecodeVideo<K, 2, YMode::kNone>, &DecodeVideo<K, 2, YMode::kInterlace>, &DecodeVideo<K, 2, YMode::kDouble>},
  }};
}

}  // namespace zanth::video_detail
