#include "decoder/byte_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_bits.h"

namespace zanth {
namespace {

using test::BitWriter;
using test::TestTree;

// Writes `tree`, then `values` coded with it, then reads both back.
void ExpectRoundTrip(const TestTree& tree, const std::vector<uint8_t>& values) {
  BitWriter out;
  tree.Write(out);
  const size_t treeBits = out.bitCount();
  for (uint8_t v : values) tree.Encode(out, v);
  const size_t totalBits = out.bitCount();

  BitReader bits(out.bytes().data(), out.bytes().size());
  ByteTree decoded;
  ASSERT_TRUE(decoded.Read(bits));
  EXPECT_TRUE(decoded.valid());
  EXPECT_EQ(bits.bitPosition(), treeBits);
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(decoded.Decode(bits), values[i]) << "value " << i;
  }
  EXPECT_EQ(bits.bitPosition(), totalBits);
  EXPECT_FALSE(bits.overrun());
}

TEST(ByteTree, SingleLeafDecodesWithoutConsumingBits) {
  BitWriter out;
  TestTree({{0xA5, 0}}).Write(out);
  EXPECT_EQ(out.bitCount(), 10u);  // leaf bit, 8 value bits, end bit
  out.Put(0x3FF, 10);              // data that must stay unread
  BitReader bits(out.bytes().data(), out.bytes().size());
  ByteTree tree;
  ASSERT_TRUE(tree.Read(bits));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tree.Decode(bits), 0xA5);
  EXPECT_EQ(bits.bitPosition(), 10u);
}

TEST(ByteTree, DecodesShortAndLongCodes) {
  // Flat: every code is 8 bits, inside the table.
  std::vector<uint8_t> all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<uint8_t>(255 - v));
  ExpectRoundTrip(TestTree::Flat(), all);

  // A comb of 40 leaves has codes of 1 to 39 bits, most far beyond the table.
  std::vector<uint8_t> comb;
  for (int v = 39; v >= 0; --v) comb.push_back(static_cast<uint8_t>(v));
  comb.push_back(0);
  comb.push_back(38);
  ExpectRoundTrip(TestTree::Comb(40), comb);

  // The largest tree: 256 leaves down to a depth of 255.
  std::vector<uint8_t> deepest = {255, 254, 0, 128, 1, 255};
  ExpectRoundTrip(TestTree::Comb(256), deepest);

  // Mixed depths around the table size: leaves at depth 9, 10, 11 and 12.
  ExpectRoundTrip(TestTree({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8},
                            {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 12}}),
                  {13, 12, 11, 10, 9, 1, 13});
}

TEST(ByteTree, RejectsMalformedTrees) {
  // Every truncation of a valid tree (end bit included) is rejected.
  BitWriter full;
  TestTree::Comb(12).Write(full);
  for (size_t bytesKept = 0; bytesKept < full.bytes().size(); ++bytesKept) {
    BitReader bits(full.bytes().data(), bytesKept);
    ByteTree tree;
    EXPECT_FALSE(tree.Read(bits)) << bytesKept << " bytes";
    EXPECT_FALSE(tree.valid());
  }

  // 257 leaves: a comb with one leaf too many.
  BitWriter tooMany;
  for (int i = 0; i < 256; ++i) {
    tooMany.PutBit(1);
    tooMany.PutBit(0);
    tooMany.Put(0, 8);
  }
  tooMany.PutBit(0);
  tooMany.Put(0, 8);
  tooMany.PutBit(0);
  BitReader tooManyBits(tooMany.bytes().data(), tooMany.bytes().size());
  ByteTree tree;
  EXPECT_FALSE(tree.Read(tooManyBits));

  // Endless internal nodes: stops at the node limit instead of recursing.
  std::vector<uint8_t> ones(4096, 0xFF);
  BitReader onesBits(ones.data(), ones.size());
  EXPECT_FALSE(tree.Read(onesBits));
  EXPECT_FALSE(tree.valid());

  BitReader empty(nullptr, 0);
  EXPECT_FALSE(tree.Read(empty));
}

TEST(ByteTree, AcceptsTheLargestTreeAndDecodesSafelyPastTheEnd) {
  BitWriter out;
  TestTree::Flat().Write(out);
  BitReader bits(out.bytes().data(), out.bytes().size());
  ByteTree tree;
  ASSERT_TRUE(tree.Read(bits));
  // Past the end, bits read as zero: the all-zero code is value 0.
  EXPECT_EQ(tree.Decode(bits), 0);
  EXPECT_TRUE(bits.overrun());
}

}  // namespace
}  // namespace zanth
