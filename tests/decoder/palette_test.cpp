// Palette chunks: the three opcodes, runs that read the previous palette,
// clamping at entry 255 and rejection of bad components or short chunks.

#include <gtest/gtest.h>

#include <cstring>

#include "decoder/palette_chunk.h"
#include "tests/support/zth_writer.h"

using zanth::ApplyPaletteChunk;
using zanth::PaletteStatus;

namespace {

struct Palette {
  uint8_t e[256][3];
};

Palette Ramp() {
  Palette p;
  for (int i = 0; i < 256; ++i) p.e[i][0] = p.e[i][1] = p.e[i][2] = static_cast<uint8_t>(i);
  return p;
}

PaletteStatus Apply(const zthtest::PaletteWriter& w, Palette& p) {
  const std::vector<uint8_t> chunk = w.Chunk();
  return ApplyPaletteChunk(chunk.data() + 1, chunk.size() - 1, p.e);
}

}  // namespace

TEST(Palette, KeepCopyAndLiteralOpcodes) {
  Palette p = Ramp();
  zthtest::PaletteWriter w;
  w.Colour(0x3F, 0x00, 0x20);  // entry 0
  w.Copy(3, 200);              // 1..3 from 200..202
  w.Copy(2, 0);                // 4..5 from the previous 0..1, not the new entry 0
  w.Keep(128);                 // 6..133
  w.Keep(122);                 // 134..255
  ASSERT_EQ(Apply(w, p), PaletteStatus::kOk);
  EXPECT_EQ(p.e[0][0], 255);
  EXPECT_EQ(p.e[0][1], 0);
  EXPECT_EQ(p.e[0][2], 130);
  EXPECT_EQ(p.e[1][0], 200);
  EXPECT_EQ(p.e[3][2], 202);
  EXPECT_EQ(p.e[4][0], 0);
  EXPECT_EQ(p.e[5][0], 1);
  for (int i = 6; i < 256; ++i) EXPECT_EQ(p.e[i][1], i);
}

TEST(Palette, ComponentExpansion) {
  EXPECT_EQ(zanth::ExpandComponent(0), 0);
  EXPECT_EQ(zanth::ExpandComponent(16), 65);
  EXPECT_EQ(zanth::ExpandComponent(32), 130);
  EXPECT_EQ(zanth::ExpandComponent(63), 255);
}

TEST(Palette, RunsStopAtEntry255AndPaddingIsIgnored) {
  Palette p = Ramp();
  zthtest::PaletteWriter w;
  w.Keep(128);
  w.Keep(127);
  w.Copy(64, 250);  // entry 255 from 250; the rest of the run is cut off
  w.RawByte(0xFF);  // padding after entry 255
  w.RawByte(0x7F);
  ASSERT_EQ(Apply(w, p), PaletteStatus::kOk);
  EXPECT_EQ(p.e[255][0], 250);
  EXPECT_EQ(p.e[254][0], 254);

  // A copy whose source would run past 255 leaves those entries unchanged.
  Palette q = Ramp();
  zthtest::PaletteWriter v;
  v.Copy(8, 252);  // 0..3 from 252..255, 4..7 unchanged
  v.Keep(128);
  v.Keep(120);
  ASSERT_EQ(Apply(v, q), PaletteStatus::kOk);
  EXPECT_EQ(q.e[3][0], 255);
  EXPECT_EQ(q.e[4][0], 4);
}

TEST(Palette, BadComponentsAndShortChunksLeaveThePaletteAlone) {
  const Palette before = Ramp();
  struct Case {
    std::vector<uint8_t> ops;
    PaletteStatus status;
  } cases[] = {
      {{0x10, 0x40, 0x00, 0xFF, 0xFF}, PaletteStatus::kCorrupt},  // green 64
      {{0x10, 0x00, 0x41, 0xFF, 0xFF}, PaletteStatus::kCorrupt},  // blue 65
      {{0xFF}, PaletteStatus::kTruncated},                        // only 128 entries
      {{0xFF, 0xFE, 0x40}, PaletteStatus::kTruncated},            // copy without its source
      {{0x01, 0x02}, PaletteStatus::kTruncated},                  // colour cut short
      {{}, PaletteStatus::kTruncated},
  };
  for (const Case& c : cases) {
    Palette p = before;
    EXPECT_EQ(ApplyPaletteChunk(c.ops.data(), c.ops.size(), p.e), c.status);
    EXPECT_EQ(std::memcmp(p.e, before.e, sizeof p.e), 0);
  }
}
