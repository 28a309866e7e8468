// The SIMD video decoders against the scalar ones: random streams in every
// layout, with widths that leave partial blocks and buffers that clip.

#include <gtest/gtest.h>

#include <random>

#include "decoder/video_decode.h"
#include "decoder/zanth.h"
#include "tests/support/zth_writer.h"

using namespace zanth;

TEST(Simd, SameBitsSamePixelsInEveryLayout) {
  const VideoDecoderTable* simd = Sse2VideoDecoders();
  if (!simd) GTEST_SKIP() << "no SIMD decoder on this machine";
  EXPECT_EQ(ZanthMMXMode(2), 1u);
  EXPECT_EQ(ZanthMMXMode(0), 0u);
  EXPECT_EQ(ZanthMMXMode(1), 1u);
  const VideoDecoderTable& scalar = ScalarVideoDecoders();
  std::mt19937 rng(3);
  for (int trial = 0; trial < 40; ++trial) {
    // Random streams through random trees: every value is some symbol.
    std::vector<uint16_t> leaves[4];
    // The first pass always runs, so each tree has at least one leaf, and leaves[0][0] and
    // leaves[1][0] exist.
    for (auto& l : leaves)
      for (int i = 0; i < 1 + static_cast<int>(rng() % 300); ++i) l.push_back(static_cast<uint16_t>(rng()));
    // Two escape values are real leaves of the first two trees; the third is random.
    const std::array<uint16_t, 3> escapes{leaves[0][0], leaves[1][0], static_cast<uint16_t>(rng())};
    zthtest::BitWriter w;
    // Trials 0, 3, 6 and so on write chain-shaped trees; the others write balanced ones.
    for (auto& l : leaves) zthtest::BigTreeWriter(l, escapes, trial % 3 ? zthtest::Shape::kBalanced : zthtest::Shape::kChain).Write(w);
    const std::vector<uint8_t> block = w.bytes();
    // The stream is random bytes, 200 to 4199 long; only agreement between the decoders is
    // checked, not success.
    std::vector<uint8_t> stream(200 + rng() % 4000);
    for (auto& b : stream) b = static_cast<uint8_t>(rng());
    VideoFormat format{static_cast<uint32_t>(1 + rng() % 20), static_cast<uint32_t>(1 + rng() % 12), (trial & 1) != 0};
    uint16_t colours[256];
    for (auto& c : colours) c = static_cast<uint16_t>(rng());
    for (int bpp = 1; bpp <= 2; ++bpp)
      for (YMode y : {YMode::kNone, YMode::kInterlace, YMode::kDouble}) {
        // Three spare lines and five spare pixels per line, all preset to 0x5A, expose a write
        // outside the frame that one decoder makes and the other does not.
        const uint32_t lines = format.blocksY * 4 * (y == YMode::kNone ? 1 : 2) + 3;
        const uint32_t pitch = (format.blocksX * 4 + 5) * bpp;
        std::vector<uint8_t> a(size_t{pitch} * lines, 0x5A), b = a;
        std::vector<uint8_t> mapA(ChangedMapBytes(format)), mapB = mapA;
        VideoTarget t;
        t.pitch = pitch;
        t.bytesPerPixel = bpp;
        t.yMode = y;
        t.colours = colours;
        // Every fourth trial hides the last block column to exercise clipping.
        t.visibleBlocksX = format.blocksX - (trial % 4 == 0 ? 1 : 0);
        t.visibleBlocksY = format.blocksY;
        ::zanth::VideoTrees ta, tb;
        const uint32_t sizes[4] = {1 << 20, 1 << 20, 1 << 20, 1 << 20};
        ASSERT_EQ(ta.Read(block.data(), block.size(), sizes), TreeStatus::kOk);
        ASSERT_EQ(tb.Read(block.data(), block.size(), sizes), TreeStatus::kOk);
        t.origin = a.data();
        const bool okA = scalar.Get(t)(stream.data(), stream.size(), ta, format, t, mapA.data());
        t.origin = b.data();
        const bool okB = simd->Get(t)(stream.data(), stream.size(), tb, format, t, mapB.data());
        // The return value, pixels and changed map must all agree.
        ASSERT_EQ(okA, okB);
        ASSERT_EQ(a, b) << "trial " << trial << " bpp " << bpp << " y " << static_cast<int>(y);
        ASSERT_EQ(mapA, mapB);
      }
  }
}
