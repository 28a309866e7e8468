/*
 * Checks the blitter against a per-pixel model. For each flag set, Reference draws a random
 * rectangle the long way and the test compares whole buffers, guard bytes included. The contract
 * runs under the plain and the SIMD kernels, chosen with ZanthMMXMode. Further tests cover mode
 * names, palette byte layouts, palette-change counting, one-colour smoothing and empty rectangles.
 */
#include "decoder/blitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decoder/blit_kernels.h"
#include "decoder/zanth.h"

namespace {

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// Truncates each 8-bit channel. White packs to 0xFFFF in 565 and to 0x7FFF in 555.
uint16_t Pack(bool is565, uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(is565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                     : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The blend of two entries, worked out the long way: every entry in order of
// red (ties by index), the first at the smallest squared distance wins.
uint8_t NearestByBruteForce(const Palette& p, int r, int g, int b) {
  // Stable sorting by red keeps index order among equal reds, so with the strict "<" below a tie
  // goes to the lower red, then to the lower index.
  std::vector<int> order(256);
  for (int i = 0; i < 256; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return p[x][0] < p[y][0]; });
  // Starts above the largest possible distance (3 * 255 * 255 = 195075), so the first entry is
  // always taken and index never stays -1.
  int best = 1 << 30, index = -1;
  for (int i : order) {
    const int d = (p[i][0] - r) * (p[i][0] - r) + (p[i][1] - g) * (p[i][1] - g) + (p[i][2] - b) * (p[i][2] - b);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return static_cast<uint8_t>(index);
}

// What a mode writes, pixel by pixel, into a destination of 1- or 2-byte pixels.
struct Reference {
  uint32_t flags;
  Palette palette{};

  // The test takes bit 31 of flags as the mark of a 16-bit destination.
  bool Sixteen() const { return (flags & 0x80000000u) != 0; }
  // Requires every bit of kZanthBlit565, not merely one of them.
  bool Is565() const { return (flags & kZanthBlit565) == kZanthBlit565; }
  // 0 is 1x, 1 is 2x in both directions, 2 is interlaced and 3 is smoothing. They are tested in
  // this order, so Smooth|Interlace gives 3.
  int Size() const {
    if (flags & kZanthBlitSmooth) return 3;
    if (flags & kZanthBlitInterlace) return 2;
    if (flags & kZanthBlitDouble) return 1;
    return 0;
  }
  // 8-bit modes write the index itself; 16-bit modes write the packed palette colour.
  uint32_t Colour(uint8_t i) const { return Sixteen() ? Pack(Is565(), palette[i][0], palette[i][1], palette[i][2]) : i; }
  // Blends of the 8-bit mode, worked out once per pair.
  mutable std::vector<int> blends = std::vector<int>(65536, -1);

  // Equal entries need no search. In 16-bit each channel is halved before adding (255 and 255 give
  // 254), then packed. In 8-bit the truncated channel average goes to the nearest-entry search,
  // memoized per ordered pair; -1 means not computed yet.
  uint32_t Blend(uint8_t a, uint8_t b) const {
    if (a == b) return Colour(a);
    int& memo = blends[a * 256 + b];
    if (!Sixteen() && memo >= 0) return static_cast<uint32_t>(memo);
    const auto& x = palette[a];
    const auto& y = palette[b];
    if (Sixteen()) return Pack(Is565(), (x[0] >> 1) + (y[0] >> 1), (x[1] >> 1) + (y[1] >> 1), (x[2] >> 1) + (y[2] >> 1));
    memo = NearestByBruteForce(palette, (x[0] + y[0]) / 2, (x[1] + y[1]) / 2, (x[2] + y[2]) / 2);
    return static_cast<uint32_t>(memo);
  }

  // A negative pitch walks a bottom-up surface upward from base. 16-bit values are stored low byte
  // first.
  void Put(std::vector<uint8_t>& dest, ptrdiff_t base, ptrdiff_t pitch, uint32_t x, uint32_t y, uint32_t value) const {
    const ptrdiff_t at = base + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * (Sixteen() ? 2 : 1);
    dest[at] = static_cast<uint8_t>(value);
    if (Sixteen()) dest[at + 1] = static_cast<uint8_t>(value >> 8);
  }

  // dx and dy are in source pixels; the doubled modes multiply the destination coordinates by 2.
  void Draw(std::vector<uint8_t>& dest, ptrdiff_t base, ptrdiff_t pitch, uint32_t dx, uint32_t dy,
            const std::vector<uint8_t>& src, uint32_t srcPitch, uint32_t sx, uint32_t sy, uint32_t w, uint32_t h) const {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t c = src[(sy + y) * srcPitch + sx + x];
        switch (Size()) {
          case 0:
            Put(dest, base, pitch, dx + x, dy + y, Colour(c));
            break;
          case 1:
            // k%2 and k/2 address the four pixels of the 2x2 block.
            for (uint32_t k = 0; k < 4; ++k) Put(dest, base, pitch, 2 * (dx + x) + k % 2, 2 * (dy + y) + k / 2, Colour(c));
            break;
          case 2:
            // Interlaced writes only the upper line of each pair, so the odd lines keep their
            // earlier bytes.
            for (uint32_t k = 0; k < 2; ++k) Put(dest, base, pitch, 2 * (dx + x) + k, 2 * (dy + y), Colour(c));
            break;
          case 3: {
            // At the rectangle's first column or line the pixel stands in for its missing
            // neighbour, so nothing outside the rectangle is read. The top-left pixel blends left
            // with above, top-right blends pixel with above, bottom-left blends pixel with left,
            // and bottom-right is plain.
            const uint8_t l = x == 0 ? c : src[(sy + y) * srcPitch + sx + x - 1];
            const uint8_t u = y == 0 ? c : src[(sy + y - 1) * srcPitch + sx + x];
            const uint32_t X = 2 * (dx + x), Y = 2 * (dy + y);
            Put(dest, base, pitch, X, Y, Blend(l, u));
            Put(dest, base, pitch, X + 1, Y, Blend(c, u));
            Put(dest, base, pitch, X, Y + 1, Blend(c, l));
            Put(dest, base, pitch, X + 1, Y + 1, Colour(c));
            break;
          }
        }
      }
    }
  }
};

// Paired by position with kModeNumbers. The smoothing entries omit kZanthBlitDouble, yet doubled
// output is expected from them.
constexpr uint32_t kAllModeFlags[] = {
    0, kZanthBlitDouble, kZanthBlitInterlace | kZanthBlitDouble, kZanthBlitSmooth | kZanthBlitInterlace,
    kZanthBlit555, kZanthBlit565 | kZanthBlitDouble, kZanthBlit555 | kZanthBlitInterlace, kZanthBlit565 | kZanthBlitSmooth,
};
constexpr uint32_t kModeNumbers[] = {0, 1, 2, 3, 6, 7, 8, 9};

// Lets BlitterPtr release blitters through ZanthBlitterFree.
struct BlitterDeleter {
  void operator()(ZanthBlitter* b) const { ZanthBlitterFree(b); }
};
using BlitterPtr = std::unique_ptr<ZanthBlitter, BlitterDeleter>;

// The blitter contract, run once with the plain kernels and once with the
// SIMD ones (a blitter takes the kernels in force when it is created).
class BlitterContract : public testing::TestWithParam<uint32_t> {
 protected:
  // Parameter 1 selects the SIMD kernels and is skipped when Sse2BlitKernels reports none. The
  // mode ZanthMMXMode returns is kept and restored in TearDown, so later tests see the kernels in
  // force before.
  void SetUp() override {
    if (GetParam() == 1 && !zanth::Sse2BlitKernels()) GTEST_SKIP() << "no SIMD kernels on this processor";
    previous_ = ZanthMMXMode(2);
    ZanthMMXMode(GetParam());
  }
  void TearDown() override { ZanthMMXMode(previous_); }
  // Stays 1 if SetUp returns before reading the mode.
  uint32_t previous_ = 1;
};

// Reds take distinctReds values spaced 256/distinctReds apart: with 8 they are 0, 32, ..., 224.
Palette RandomPalette(std::mt19937& rng, int distinctReds = 256) {
  Palette p;
  for (auto& e : p) {
    e[0] = static_cast<uint8_t>(rng() % distinctReds * (256 / distinctReds));
    e[1] = static_cast<uint8_t>(rng());
    e[2] = static_cast<uint8_t>(rng());
  }
  return p;
}

TEST_P(BlitterContract, EveryModeDrawsWhatTheReferenceLoopsDraw) {
  // The seed differs per parameter, so the plain and SIMD runs see different data.
  std::mt19937 rng(11 + GetParam());
  for (size_t m = 0; m < std::size(kAllModeFlags); ++m) {
    const uint32_t flags = kAllModeFlags[m];
    BlitterPtr blitter(ZanthBlitterCreate(flags));
    ASSERT_TRUE(blitter);
    EXPECT_EQ(ZanthBlitterMode(blitter.get()), kModeNumbers[m]);
    Reference ref{flags};
    // Few distinct reds make many ties in the nearest-colour search.
    ref.palette = RandomPalette(rng, m % 2 ? 8 : 256);
    // Repeated entries: equally near candidates, of which the first found must win.
    for (int i = 160; i < 256; ++i) ref.palette[i] = ref.palette[i % 12];
    ZanthBlitterPalette(blitter.get(), ref.palette.data(), 0);

    const uint32_t srcW = 37, srcH = 23;
    std::vector<uint8_t> src(srcW * srcH);
    // The smoothing modes (positions 3 and 7) draw with indexes 0 to 11 only, whose colours all
    // reappear among entries 160 to 255.
    for (auto& v : src) v = static_cast<uint8_t>(rng() % (m == 3 || m == 7 ? 12 : 256));
    const uint32_t scale = ref.Size() == 0 ? 1 : 2;
    const uint32_t bpp = ref.Sixteen() ? 2 : 1;
    const uint32_t destW = srcW * scale, destH = srcH * scale;
    // A blitter writing past a line's right edge would change these 6 bytes, and the comparison
    // would catch it.
    const ptrdiff_t pitch = destW * bpp + 6;  // a margin right of every line
    for (int trial = 0; trial < 30; ++trial) {
      SCOPED_TRACE(testing::Message() << "mode " << kModeNumbers[m] << " trial " << trial);
      // Rectangles of odd sizes, many touching the source's and the destination's edges.
      const uint32_t w = trial == 0 ? srcW : 1 + rng() % srcW, h = trial == 0 ? srcH : 1 + rng() % srcH;
      // trial%3 pushes the source (1) or destination (2) rectangle to the right edge; trial%4 does
      // the same for the bottom edge.
      const uint32_t sx = trial % 3 == 1 ? srcW - w : rng() % (srcW - w + 1);
      const uint32_t sy = trial % 4 == 1 ? srcH - h : rng() % (srcH - h + 1);
      const uint32_t dx = trial % 3 == 2 ? srcW - w : rng() % (srcW - w + 1);
      const uint32_t dy = trial % 4 == 2 ? srcH - h : rng() % (srcH - h + 1);
      const bool bottomUp = trial % 2 == 1;
      // Guard lines above and below; bottom-up surfaces start at their last line.
      std::vector<uint8_t> got((destH + 2) * pitch), want;
      // Random bytes everywhere, so any byte the blitter must leave alone is checked exactly.
      for (auto& v : got) v = static_cast<uint8_t>(rng());
      want = got;
      const ptrdiff_t base = bottomUp ? destH * pitch : pitch;
      const ptrdiff_t signedPitch = bottomUp ? -pitch : pitch;
      ref.Draw(want, base, signedPitch, dx, dy, src, srcW, sx, sy, w, h);
      ZanthBlitterDraw(blitter.get(), got.data() + base, signedPitch, dx, dy, src.data(), srcW, sx, sy, w, h);
      // Compares the whole buffer, guards and margins included.
      ASSERT_EQ(got, want);
    }
  }
}

// The SIMD run expects " using MMX" only on the 2x and interlaced modes; 1x and smoothing names
// have no suffix in either run.
TEST_P(BlitterContract, ModeNamesSayWhenSimdDrawsTheDoubledModes) {
  const bool simd = GetParam() == 1;
  const struct {
    uint32_t flags;
    std::string name;
  } cases[] = {
      {0, "8-bit 1x"},
      {kZanthBlitDouble, std::string("8-bit 2x") + (simd ? " using MMX" : "")},
      {kZanthBlitInterlace | kZanthBlitDouble, std::string("8-bit 2x Interlaced") + (simd ? " using MMX" : "")},
      {kZanthBlitSmooth | kZanthBlitDouble | kZanthBlitInterlace, "8-bit 2x Smoothing"},
      {kZanthBlit555, "16-bit 1x"},
      {kZanthBlit565 | kZanthBlitDouble, std::string("16-bit 2x") + (simd ? " using MMX" : "")},
      {kZanthBlit555 | kZanthBlitInterlace, std::string("16-bit 2x Interlaced") + (simd ? " using MMX" : "")},
      {kZanthBlit565 | kZanthBlitSmooth, "16-bit 2x Smoothing"},
  };
  for (const auto& c : cases) {
    BlitterPtr blitter(ZanthBlitterCreate(c.flags));
    char text[kZanthBlitterNameBytes];
    // The name call must return the buffer it was handed.
    EXPECT_EQ(ZanthBlitterModeName(blitter.get(), text), text);
    EXPECT_EQ(std::string(text), c.name);
  }
}

// Parameter 0 runs the plain kernels and 1 the SIMD ones.
INSTANTIATE_TEST_SUITE_P(Kernels, BlitterContract, testing::Values(0u, 1u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return info.param ? "Simd" : "Plain"; });

// entry is the bytes per entry, first the offset of the first channel, and scale spreads bytes to
// every second position. Example: the last layout puts entry 1's first stored byte, blue, at (4 +
// 1 + 0) * 2 = 10.
TEST(Blitter, ReadsEveryPaletteLayout) {
  Palette p;
  for (int i = 0; i < 256; ++i) p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)};
  const struct {
    uint32_t flags;
    size_t entry, first;
    bool bgr;
    size_t scale;
  } layouts[] = {
      {0, 3, 0, false, 1},
      {kZanthPaletteBgr, 3, 0, true, 1},
      {kZanthPaletteQuad, 4, 0, false, 1},
      {kZanthPaletteQuad | kZanthPaletteSkipFirst, 4, 1, false, 1},
      {kZanthPaletteQuad | kZanthPaletteSkipFirst | kZanthPaletteBgr, 4, 1, true, 1},
      {kZanthPaletteSkipFirst, 3, 0, false, 1},  // without the 4-byte entries the flag does nothing
      {kZanthPaletteWide, 3, 0, false, 2},
      {kZanthPaletteWide | kZanthPaletteQuad | kZanthPaletteSkipFirst | kZanthPaletteBgr, 4, 1, true, 2},
  };
  const uint8_t src[4] = {0, 9, 128, 255};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.flags);
    // 0xEE fills the bytes the layout leaves unused, which must not change any colour.
    std::vector<uint8_t> bytes(256 * l.entry * l.scale + 8, 0xEE);
    for (size_t i = 0; i < 256; ++i)
      for (size_t k = 0; k < 3; ++k) bytes[(i * l.entry + l.first + k) * l.scale] = p[i][l.bgr ? 2 - k : k];
    BlitterPtr blitter(ZanthBlitterCreate(kZanthBlit565));
    ZanthBlitterPalette(blitter.get(), bytes.data(), l.flags);
    uint16_t out[4];
    // Pitch 8 bytes is one line of four 16-bit pixels.
    ZanthBlitterDraw(blitter.get(), out, 8, 0, 0, src, 4, 0, 0, 4, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], Pack(true, p[src[i]][0], p[src[i]][1], p[src[i]][2]));
  }
}

// Counts palette rebuilds. The same palette twice counts once, and a one-bit change counts again.
TEST(Blitter, RebuildsOnlyForADifferentPalette) {
  std::mt19937 rng(5);
  Palette p = RandomPalette(rng);
  BlitterPtr smooth(ZanthBlitterCreate(kZanthBlitSmooth));
  EXPECT_EQ(ZanthBlitterPaletteChanges(smooth.get()), 0u);
  ZanthBlitterPalette(smooth.get(), p.data(), 0);
  ZanthBlitterPalette(smooth.get(), p.data(), 0);
  EXPECT_EQ(ZanthBlitterPaletteChanges(smooth.get()), 1u);
  p[200][1] ^= 1;
  ZanthBlitterPalette(smooth.get(), p.data(), 0);
  EXPECT_EQ(ZanthBlitterPaletteChanges(smooth.get()), 2u);

  // The first palette counts even when it is all black, as the blitter starts.
  Palette black{};
  BlitterPtr sixteen(ZanthBlitterCreate(kZanthBlit555));
  ZanthBlitterPalette(sixteen.get(), black.data(), 0);
  EXPECT_EQ(ZanthBlitterPaletteChanges(sixteen.get()), 1u);
  // The plain 8-bit modes keep no palette.
  BlitterPtr plain(ZanthBlitterCreate(kZanthBlitDouble));
  ZanthBlitterPalette(plain.get(), p.data(), 0);
  EXPECT_EQ(ZanthBlitterPaletteChanges(plain.get()), 0u);
}

// A blend of an entry with itself is that entry. So smoothing a picture of one index must give
// that colour in every pixel of the 18 by 10 doubled result.
TEST(Blitter, SmoothingAOneColourPictureGivesThatColourEverywhere) {
  std::mt19937 rng(8);
  const Palette p = RandomPalette(rng);
  const std::vector<uint8_t> src(9 * 5, 77);
  for (uint32_t flags : {kZanthBlitSmooth, kZanthBlit555 | kZanthBlitSmooth}) {
    BlitterPtr blitter(ZanthBlitterCreate(flags));
    ZanthBlitterPalette(blitter.get(), p.data(), 0);
    const bool sixteen = flags & 0x80000000u;
    std::vector<uint8_t> dest(18 * 10 * 2, 0);
    ZanthBlitterDraw(blitter.get(), dest.data(), 18 * (sixteen ? 2 : 1), 0, 0, src.data(), 9, 0, 0, 9, 5);
    for (size_t i = 0; i < 18 * 10; ++i) {
      const uint32_t v = sixteen ? dest[2 * i] | dest[2 * i + 1] << 8 : dest[i];
      // The 16-bit case here is 555, hence Pack(false, ...).
      ASSERT_EQ(v, sixteen ? Pack(false, p[77][0], p[77][1], p[77][2]) : 77u) << i;
    }
  }
}

// Zero width, then zero height: dest must stay all zero.
TEST(Blitter, NothingIsDrawnForAnEmptyRectangle) {
  BlitterPtr blitter(ZanthBlitterCreate(kZanthBlitDouble));
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t dest[16] = {};
  ZanthBlitterDraw(blitter.get(), dest, 4, 0, 0, src, 2, 0, 0, 0, 2);
  ZanthBlitterDraw(blitter.get(), dest, 4, 0, 0, src, 2, 0, 0, 2, 0);
  EXPECT_EQ(std::count(dest, dest + 16, 0), 16);
}

}  // namespace
