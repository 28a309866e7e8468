// Bit order, the fast refill of the bit reader, and big trees: rebuild from
// the stream, table and long codes, escape slots and their update, and the
// checks on hostile tree data.

#include <gtest/gtest.h>

#include <random>

#include "decoder/big_tree.h"
#include "decoder/bit_reader.h"
#include "tests/support/zth_writer.h"

using zanth::BigTree;
using zanth::BitReader;
using zanth::TreeStatus;
using zthtest::BigTreeWriter;
using zthtest::BitWriter;
using zthtest::Code;
using zthtest::Shape;

TEST(BitReader, ReadsLeastSignificantBitFirst) {
  const uint8_t data[] = {0xB4, 0x01};
  BitReader r(data, sizeof data);
  EXPECT_EQ(r.ReadBits(3), 0xB4u & 7);
  EXPECT_EQ(r.ReadBits(5), 0xB4u >> 3);
  EXPECT_EQ(r.ReadBit(), 1u);
  EXPECT_FALSE(r.overrun());
  EXPECT_EQ(r.ReadBits(7), 0u);
  EXPECT_FALSE(r.overrun());
  EXPECT_EQ(r.ReadBit(), 0u);  // past the end: zero and sticky overrun
  EXPECT_TRUE(r.overrun());
}

TEST(BitReader, WideRefillMatchesBitByBitReading) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(301);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  BitReader fast(data.data(), data.size());
  size_t pos = 0;
  while (pos < data.size() * 8 + 40) {
    const int n = static_cast<int>(rng() % 25);
    uint32_t expected = 0;
    for (int i = 0; i < n; ++i) {
      const size_t bit = pos + i;
      const uint32_t b = bit < data.size() * 8 ? (data[bit / 8] >> (bit % 8)) & 1 : 0;
      expected |= b << i;
    }
    if (rng() & 1) {
      ASSERT_EQ(fast.PeekBits(n), expected) << "at bit " << pos;
      fast.SkipBits(n);
    } else {
      ASSERT_EQ(fast.ReadBits(n), expected) << "at bit " << pos;
    }
    pos += n;
    EXPECT_EQ(fast.overrun(), pos > data.size() * 8);
  }
}

namespace {

// Decodes a stream of codes with a tree read from `t`.
std::vector<uint32_t> DecodeCodes(const BigTreeWriter& t, const std::vector<Code>& codes, int tableBits = 12) {
  BitWriter tw;
  t.Write(tw);
  const std::vector<uint8_t> treeBytes = tw.bytes();
  BitReader tr(treeBytes.data(), treeBytes.size());
  BigTree tree;
  EXPECT_EQ(tree.Read(tr, t.SizeField(), tableBits), TreeStatus::kOk);
  BitWriter sw;
  for (const Code& c : codes) sw.PutCode(c.bits, c.length);
  const std::vector<uint8_t> stream = sw.bytes();
  BitReader sr(stream.data(), stream.size());
  std::vector<uint32_t> out;
  for (size_t i = 0; i < codes.size(); ++i) out.push_back(tree.Decode(sr));
  EXPECT_EQ(sr.bitPosition(), sw.bitCount());
  return out;
}

}  // namespace

TEST(BigTree, DecodesEveryLeafOfBalancedAndDeepTrees) {
  for (Shape shape : {Shape::kBalanced, Shape::kChain}) {
    for (int tableBits : {12, 10}) {
      std::vector<uint16_t> leaves;
      for (int i = 0; i < 30; ++i) leaves.push_back(static_cast<uint16_t>(i * 1601 + 3));
      const BigTreeWriter t(leaves, {1, 1, 1}, shape);
      std::vector<Code> codes;
      std::vector<uint32_t> expected;
      for (int i = 29; i >= 0; --i) {
        codes.push_back(t.CodeOfLeaf(i));
        expected.push_back(leaves[i]);
      }
      // The chain has codes of up to 29 bits: finished bit by bit after the table.
      EXPECT_EQ(DecodeCodes(t, codes, tableBits), expected);
    }
  }
}

TEST(BigTree, SingleLeafConsumesNoBits) {
  const BigTreeWriter t({0x4321}, {0, 0, 0});
  EXPECT_EQ(DecodeCodes(t, {Code{}, Code{}, Code{}}), (std::vector<uint32_t>{0x4321, 0x4321, 0x4321}));
}

TEST(BigTree, EscapeLeavesDecodeTheirSlotsAndSlotsShift) {
  const uint16_t a = 0x0102, b = 0x0304;
  // Leaves: a, b, esc0 (slot 0), esc1 (slot 1), esc2 (slot 2).
  const BigTreeWriter t({a, b, 0xE000, 0xE001, 0xE002}, {0xE000, 0xE001, 0xE002});
  const Code ca = t.CodeOfLeaf(0), cb = t.CodeOfLeaf(1), s0 = t.CodeOfLeaf(2), s1 = t.CodeOfLeaf(3),
             s2 = t.CodeOfLeaf(4);
  // Slots start at 0. a, b, a gives slots a, b, a; then slot 2 (= a) equals
  // slot 0 so nothing moves; slot 1 gives b and shifts.
  EXPECT_EQ(DecodeCodes(t, {s0, ca, cb, ca, s2, s1, s1, s0, s2}),
            (std::vector<uint32_t>{0, a, b, a, a, b, a, a, a}));
  // Decoding the same value twice leaves the slots as they were.
  EXPECT_EQ(DecodeCodes(t, {ca, ca, s1}), (std::vector<uint32_t>{a, a, 0}));
}

TEST(BigTree, LastMatchingLeafIsTheSlotAndFirstEqualEscapeWins) {
  const uint16_t x = 0x7777;
  // Two leaves equal escape 0: the first is an ordinary leaf of value 0.
  const BigTreeWriter dup({0xAAAA, x, 0xAAAA}, {0xAAAA, 0xBBBB, 0xCCCC});
  EXPECT_EQ(DecodeCodes(dup, {dup.CodeOfLeaf(1), dup.CodeOfLeaf(0), dup.CodeOfLeaf(2)}),
            (std::vector<uint32_t>{x, 0, 0}));
  EXPECT_EQ(DecodeCodes(dup, {dup.CodeOfLeaf(1), dup.CodeOfLeaf(2)}), (std::vector<uint32_t>{x, x}));
  // Escapes 0 and 1 equal: the leaf becomes slot 0 only.
  const BigTreeWriter same({0x5555, x}, {0x5555, 0x5555, 0x1111});
  EXPECT_EQ(DecodeCodes(same, {same.CodeOfLeaf(1), same.CodeOfLeaf(0)}), (std::vector<uint32_t>{x, x}));
}

TEST(BigTree, RejectsTruncatedOversizedAndMalformedTrees) {
  std::vector<uint16_t> leaves;
  for (int i = 0; i < 100; ++i) leaves.push_back(static_cast<uint16_t>(i));
  const BigTreeWriter t(leaves, {1000, 1001, 1002});
  BitWriter w;
  t.Write(w);
  std::vector<uint8_t> bytes = w.bytes();
  {
    BitReader r(bytes.data(), bytes.size());
    BigTree tree;
    EXPECT_EQ(tree.Read(r, t.SizeField(), 12), TreeStatus::kOk);
    EXPECT_EQ(tree.nodeCount(), 199u);
  }
  {
    BitReader r(bytes.data(), bytes.size());
    BigTree tree;
    EXPECT_EQ(tree.Read(r, t.SizeField() - 4, 12), TreeStatus::kTooLarge);
    EXPECT_FALSE(tree.present());
  }
  for (size_t cut : {size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
    BitReader r(bytes.data(), cut);
    BigTree tree;
    EXPECT_EQ(tree.Read(r, t.SizeField(), 12), TreeStatus::kTruncated) << cut;
  }
  // A byte sub-tree of more than 256 leaves: 257 internal-node bits in a row.
  BitWriter bad;
  bad.Put(1, 1);
  bad.Put(1, 1);
  for (int i = 0; i < 600; ++i) bad.Put(1, 1);
  bad.Put(0, 32);
  const std::vector<uint8_t> badBytes = bad.bytes();
  BitReader r(badBytes.data(), badBytes.size());
  BigTree tree;
  EXPECT_EQ(tree.Read(r, 1 << 20, 12), TreeStatus::kCorrupt);
}

TEST(BigTree, AbsentTreeDecodesZeroWithoutBits) {
  const uint8_t zero[] = {0};
  BitReader r(zero, 1);
  BigTree tree;
  ASSERT_EQ(tree.Read(r, 0, 12), TreeStatus::kOk);
  EXPECT_FALSE(tree.present());
  const uint8_t ones[] = {0xFF};
  BitReader s(ones, 1);
  EXPECT_EQ(tree.Decode(s), 0u);
  EXPECT_EQ(s.bitPosition(), 0u);
}
