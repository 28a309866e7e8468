/*
 * Checks the blit row kernels and the rectangle primitives against plain loops written in each
 * test. The parameterised test runs every kernel set from KernelSets over widths 0 to 70, with
 * guard bytes around the destination. The RowPrimitives tests call the Zanth* rectangle copies
 * with ZanthMMXMode set to 0 and then 1, on top-down and bottom-up layouts. They also hold the
 * darkest and brightest palette searches against rule-based readings that are written here.
 */
#include "decoder/row_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "decoder/blit_kernels.h"
#include "decoder/zanth.h"

namespace {

using zanth::BlitKernels;

// Returns n bytes, each drawn as rng() % values, so values 5 gives only 0..4 and the default 256
// covers every byte value.
std::vector<uint8_t> Random(std::mt19937& rng, size_t n, int values = 256) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng() % values);
  return v;
}

// Every row kernel against a plain loop, on random rows of every width up to
// 70 (odd ones, and the tails after whole vectors), with guard bytes on both
// sides of the destination. Runs over both kernel sets.
class RowKernelContract : public testing::TestWithParam<const BlitKernels*> {};

TEST_P(RowKernelContract, MatchesPlainLoopsAndWritesNothingElse) {
  // The fixed seed makes every width and trial repeat exactly, so a failure named by SCOPED_TRACE
  // can be rerun.
  const BlitKernels& k = *GetParam();
  std::mt19937 rng(21);
  // Any source byte can index these 256 random 16-bit colours, which convert16 and double16 look
  // up per pixel.
  std::vector<uint16_t> colours(256);
  for (auto& c : colours) c = static_cast<uint16_t>(rng());
  // The buffer is 4 * width plus kGuard bytes on each side, since double16 writes 4 bytes per
  // pixel. Comparing the whole vector with its expectation catches a write into either guard.
  constexpr size_t kGuard = 16;
  // Width 0 is included, and there a kernel must leave every byte as it was.
  for (uint32_t width = 0; width <= 70; ++width) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "width " << width << " trial " << trial);
      // Few values, so the key matches often.
      const std::vector<uint8_t> src = Random(rng, width, 5), other = Random(rng, width, 5);
      const uint8_t key = static_cast<uint8_t>(rng() % 5);
      const std::vector<uint8_t> before = Random(rng, 4 * width + 2 * kGuard);
      // Each kernel runs on a fresh copy of `before`, with the destination starting kGuard bytes
      // in, and the whole buffer comes back guards included.
      auto run = [&](auto kernel) {
        std::vector<uint8_t> d = before;
        kernel(d.data() + kGuard);
        return d;
      };
      std::vector<uint8_t> want = before;
      // Each source byte is written twice: src {3, 4} gives 3, 3, 4, 4.
      for (uint32_t i = 0; i < width; ++i) want[kGuard + 2 * i] = want[kGuard + 2 * i + 1] = src[i];
      EXPECT_EQ(run([&](uint8_t* d) { k.double8(d, src.data(), width); }), want);

      want = before;
      // The 2-byte memcpy stores each colour in host byte order, so the kernel's output must match
      // the native layout of uint16_t.
      for (uint32_t i = 0; i < width; ++i) std::memcpy(&want[kGuard + 2 * i], &colours[src[i]], 2);
      EXPECT_EQ(run([&](uint8_t* d) { k.convert16(d, src.data(), width, colours.data()); }), want);

      want = before;
      for (uint32_t i = 0; i < width; ++i) {
        std::memcpy(&want[kGuard + 4 * i], &colours[src[i]], 2);
        // The looked-up colour is written twice, giving 4 bytes per source pixel.
        std::memcpy(&want[kGuard + 4 * i + 2], &colours[src[i]], 2);
      }
      EXPECT_EQ(run([&](uint8_t* d) { k.double16(d, src.data(), width, colours.data()); }), want);

      want = before;
      // A source byte equal to the key leaves the destination byte as it was in `before`.
      for (uint32_t i = 0; i < width; ++i)
        if (src[i] != key) want[kGuard + i] = src[i];
      EXPECT_EQ(run([&](uint8_t* d) { k.keyed(d, src.data(), width, key); }), want);

      want = before;
      // Key bytes take the other row's byte instead, so every byte within the width is written.
      for (uint32_t i = 0; i < width; ++i) want[kGuard + i] = src[i] == key ? other[i] : src[i];
      EXPECT_EQ(run([&](uint8_t* d) { k.keyedOver(d, src.data(), other.data(), width, key); }), want);

      want = before;
      // Here the key is tested on `other`, the mask, not on src, and masked positions keep the old
      // byte.
      for (uint32_t i = 0; i < width; ++i)
        if (other[i] != key) want[kGuard + i] = src[i];
      EXPECT_EQ(run([&](uint8_t* d) { k.masked(d, src.data(), other.data(), width, key); }), want);
    }
  }
}

std::vector<const BlitKernels*> KernelSets() {
  // The scalar set is always tested, and the SSE2 set only when its getter returns non-null.
  std::vector<const BlitKernels*> sets{&zanth::ScalarBlitKernels()};
  if (const BlitKernels* simd = zanth::Sse2BlitKernels()) sets.push_back(simd);
  return sets;
}

INSTANTIATE_TEST_SUITE_P(Kernels, RowKernelContract, testing::ValuesIn(KernelSets()),
                         [](const testing::TestParamInfo<const BlitKernels*>& info) {
                           // Tests are named after each set's simd flag.
                           return info.param->simd ? "Simd" : "Plain";
                         });

// The primitives walk rectangles by their skips, also backwards (bottom-up).
TEST(RowPrimitives, CopiesWalkRectanglesByTheirSkips) {
  std::mt19937 rng(4);
  for (uint32_t simd : {0u, 1u}) {
    ZanthMMXMode(simd);
    for (int trial = 0; trial < 40; ++trial) {
      // Widths run from 1 to 41 and heights from 1 to 9. Each pitch exceeds the width by 0..6,
      // leaving padding bytes between rows that no copy may touch.
      const uint32_t w = 1 + rng() % 41, h = 1 + rng() % 9;
      const uint32_t srcPitch = w + rng() % 7, destPitch = w + rng() % 7;
      const bool srcUp = rng() % 2, destUp = rng() % 2;
      const uint8_t key = 3;
      const std::vector<uint8_t> src = Random(rng, srcPitch * h, 6), extra = Random(rng, srcPitch * h, 6);
      const std::vector<uint8_t> before = Random(rng, destPitch * h);
      // Row y of a picture stored top-down or bottom-up.
      auto srcRow = [&](uint32_t y) { return (srcUp ? h - 1 - y : y) * srcPitch; };
      auto destRow = [&](uint32_t y) { return (destUp ? h - 1 - y : y) * destPitch; };
      // The skip is added after w pixels to reach the next row's start. With pitch 10 and w 8 it
      // is 2 top-down and -18 bottom-up, so offset r + 8 goes to r - 10, the stored row above.
      const ptrdiff_t srcSkip = srcUp ? -ptrdiff_t(srcPitch) - w : ptrdiff_t(srcPitch) - w;
      const ptrdiff_t destSkip = destUp ? -ptrdiff_t(destPitch) - w : ptrdiff_t(destPitch) - w;
      // These are the stored offsets of picture row 0, the first row walked, which is the last
      // stored row when the layout is bottom-up.
      const size_t s0 = srcRow(0), d0 = destRow(0);

      for (int op = 0; op < 4; ++op) {
        SCOPED_TRACE(testing::Message() << "simd " << simd << " trial " << trial << " op " << op);
        // Both buffers start from the same random bytes, so padding and untouched pixels must
        // match too.
        std::vector<uint8_t> got = before, want = before;
        for (uint32_t y = 0; y < h; ++y) {
          for (uint32_t x = 0; x < w; ++x) {
            // `extra` shares the source's pitch and direction, which is why it is passed from
            // offset s0 and walked with srcSkip.
            const uint8_t s = src[srcRow(y) + x], e = extra[srcRow(y) + x];
            uint8_t& d = want[destRow(y) + x];
            if (op == 0) d = s;
            if (op == 1 && s != key) d = s;
            // Ops 2 and 3 mirror keyedOver and masked, with `extra` as the second row.
            if (op == 2) d = s != key ? s : e;
            if (op == 3 && e != key) d = s;
          }
        }
        if (op == 0) ZanthCopyRect(&got[d0], destSkip, &src[s0], srcSkip, w, h);
        if (op == 1) ZanthCopyKeyed(&got[d0], destSkip, &src[s0], srcSkip, w, h, key);
        if (op == 2) ZanthCopyKeyedOver(&got[d0], destSkip, &src[s0], srcSkip, w, h, key, &extra[s0]);
        if (op == 3) ZanthCopyMasked(&got[d0], destSkip, &src[s0], srcSkip, w, h, key, &extra[s0]);
        ASSERT_EQ(got, want);
      }
    }
  }
  // The mode is set to 1 once the loop ends, so later tests run with it.
  ZanthMMXMode(1);
}

TEST(RowPrimitives, KeyedCopyOfOnlyTheKeyLeavesTheDestination) {
  // Every source pixel equals the key 9, so a keyed copy must write nothing.
  const std::vector<uint8_t> src(40 * 3, 9);
  std::vector<uint8_t> dest(40 * 3);
  for (size_t i = 0; i < dest.size(); ++i) dest[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> before = dest;
  // Skips of 0 mean the rows are packed, with pitch equal to the width of 40.
  ZanthCopyKeyed(dest.data(), 0, src.data(), 0, 40, 3, 9);
  EXPECT_EQ(dest, before);
}

TEST(RowPrimitives, ReplaceByteChangesOnlyThatValue) {
  std::vector<uint8_t> b = {1, 2, 1, 3, 1, 1, 7};
  // Only the first 6 bytes are scanned.
  ZanthReplaceByte(b.data(), 6, 1, 9);
  EXPECT_EQ(b, (std::vector<uint8_t>{9, 2, 9, 3, 9, 9, 7}));  // the 7th byte is past the count
  // A count of 0 changes nothing, so b[0] keeps 9.
  ZanthReplaceByte(b.data(), 0, 9, 0);
  EXPECT_EQ(b[0], 9);
}

// Plain readings of darkest and brightest, to hold the primitives against.
uint32_t DarkestByRule(const uint8_t p[256][3]) {
  // The first all-zero entry returns at once. Otherwise the entry with the smallest maximum
  // component wins, ties go to the smallest sum and then to the lowest index, since only a strict
  // improvement replaces `best`. For example, (5,1,1) loses to (5,0,0): the maxima are equal but
  // the sums are 7 against 5.
  uint32_t best = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    if (p[i][0] == 0 && p[i][1] == 0 && p[i][2] == 0) return i;
    const uint32_t hi = std::max({p[i][0], p[i][1], p[i][2]}), bestHi = std::max({p[best][0], p[best][1], p[best][2]});
    const uint32_t sum = p[i][0] + p[i][1] + p[i][2], bestSum = p[best][0] + p[best][1] + p[best][2];
    if (hi < bestHi || (hi == bestHi && sum < bestSum)) best = i;
  }
  return best;
}

uint32_t BrightestByRule(const uint8_t p[256][3]) {
  // Scanning from 255 down, the largest minimum component wins, ties go to the largest sum, and
  // remaining ties keep the highest index, since only a strict improvement replaces `best`.
  uint32_t best = 255;
  for (int i = 255; i >= 0; --i) {
    const uint32_t lo = std::min({p[i][0], p[i][1], p[i][2]}), bestLo = std::min({p[best][0], p[best][1], p[best][2]});
    const uint32_t sum = p[i][0] + p[i][1] + p[i][2], bestSum = p[best][0] + p[best][1] + p[best][2];
    if (lo > bestLo || (lo == bestLo && sum > bestSum)) best = static_cast<uint32_t>(i);
  }
  return best;
}

TEST(RowPrimitives, DarkestAndBrightestEntries) {
  uint8_t p[256][3];
  std::mt19937 rng(9);
  for (int trial = 0; trial < 200; ++trial) {
    // Few component values: many ties on the first and second rule.
    for (auto& e : p)
      for (auto& c : e) c = static_cast<uint8_t>(1 + rng() % (trial % 2 ? 3 : 254));
    // Components drawn above are at least 1, so black appears only here. It goes into entry
    // 100..149, which stays the first black ahead of entry 200, and one entry gets entry 40's red.
    if (trial % 5 == 0) {
      p[rng() % 256][0] = p[40][0];
      std::memset(p[100 + trial % 50], 0, 3);  // a black entry somewhere
      std::memset(p[200], 0, 3);
    }
    ASSERT_EQ(ZanthDarkestEntry(p), DarkestByRule(p)) << trial;
    ASSERT_EQ(ZanthBrightestEntry(p), BrightestByRule(p)) << trial;
  }
  // Every entry becomes (7,7,7), apart from the two black ones.
  std::memset(p, 7, sizeof p);
  std::memset(p[30], 0, 3);
  std::memset(p[31], 0, 3);
  EXPECT_EQ(ZanthDarkestEntry(p), 30u);   // the first black
  // Black entries have minimum 0, and the others tie on both rules, so the highest index wins.
  EXPECT_EQ(ZanthBrightestEntry(p), 255u);  // all-equal others: the highest index
}

}  // namespace
