// Trees and codes written by the encoders must be read back by the decoder's
// own readers, value for value, with the recent-value slots in play.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "decoder/big_tree.h"
#include "decoder/bit_reader.h"
#include "decoder/byte_tree.h"
#include "qelutil/bit_writer.h"
#include "qelutil/byte_tree_writer.h"
#include "qelutil/huffman.h"
#include "qelutil/huffman_code.h"
#include "qelutil/qel_file.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using Frames = std::vector<std::vector<uint16_t>>;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RoundTrip {
  int32_t sizeField = 0;
  uint64_t treeBits = 0;
  uint64_t totalBits = 0;
};

// Counts, writes and decodes the frames through one encoder and the decoder's
// big tree (table of `tableBits`); every decoded value must match.
RoundTrip EncodeAndDecode(const Frames& frames, int tableBits = 12) {
  RoundTrip result;
  zthtest::TempDir dir("qel_huff");
  const std::string path = dir.File("codes.bin");
  qel::HuffPtr huff(qel::HuffOpen(0));
  EXPECT_TRUE(huff);
  qel::HuffInitStats(huff.get());
  for (const auto& frame : frames) {
    for (uint16_t v : frame) qel::HuffAddStat(huff.get(), v);
    qel::HuffInitLasts(huff.get());
  }
  qel::QelFile* file = qel::QelFileCreate(0, path);
  EXPECT_NE(file, nullptr);
  qel::HuffSetOutput(huff.get(), file);
  result.sizeField = qel::HuffStartEncode(huff.get());
  EXPECT_GE(result.sizeField, 12);
  result.treeBits = qel::HuffTreeBits(huff.get());
  for (const auto& frame : frames) {
    for (uint16_t v : frame) EXPECT_TRUE(qel::HuffEncode(huff.get(), v)) << "value " << v;
    qel::HuffInitLasts(huff.get());
  }
  EXPECT_FALSE(qel::HuffEncodeError(huff.get()));
  EXPECT_TRUE(qel::QelFileClose(file));

  const std::vector<uint8_t> bytes = ReadAll(path);
  zanth::BitReader bits(bytes.data(), bytes.size());
  zanth::BigTree tree;
  EXPECT_EQ(tree.Read(bits, static_cast<uint32_t>(result.sizeField), tableBits), zanth::TreeStatus::kOk);
  EXPECT_EQ(bits.bitPosition(), result.treeBits);
  if (tree.present()) {
    EXPECT_EQ(4 * tree.nodeCount() + 12, static_cast<uint32_t>(result.sizeField));
  }
  size_t index = 0;
  for (const auto& frame : frames) {
    tree.ResetSlots();
    for (uint16_t v : frame) {
      const uint32_t got = tree.Decode(bits);
      if (got != v) {
        ADD_FAILURE() << "symbol " << index << ": wrote " << v << ", read " << got;
        return result;
      }
      ++index;
    }
  }
  EXPECT_FALSE(bits.overrun());
  result.totalBits = bits.bitPosition();
  EXPECT_EQ(result.totalBits - result.treeBits, qel::HuffPlannedCodeBits(huff.get()));
  return result;
}

TEST(HuffRoundTrip, ShapesOfStreams) {
  std::mt19937 rng(7);
  struct Case {
    const char* name;
    Frames frames;
  };
  std::vector<Case> cases;
  cases.push_back({"one value", {{1234, 1234, 1234}}});
  cases.push_back({"only zeros (all in the slots)", {{0, 0, 0, 0}, {0, 0}}});
  cases.push_back({"one value, once", {{65535}}});
  {
    Frames f(3);
    for (auto& frame : f)
      for (int i = 0; i < 2000; ++i) frame.push_back(static_cast<uint16_t>(rng() % 50));
    cases.push_back({"random small alphabet", f});
  }
  {
    Frames f(2);
    for (auto& frame : f)
      for (int i = 0; i < 3000; ++i) frame.push_back(static_cast<uint16_t>(rng()));
    cases.push_back({"random 16-bit values", f});
  }
  {
    // a, b, a, b ... : after the first pair every value sits in slot 1.
    Frames f(4);
    for (auto& frame : f)
      for (int i = 0; i < 500; ++i) frame.push_back(i % 2 ? 700 : 9000);
    cases.push_back({"alternating pair", f});
  }
  {
    // Runs of values equal to recent ones: mostly a value from the last three.
    Frames f(5);
    for (auto& frame : f) {
      std::array<uint16_t, 3> recent{1, 2, 3};
      for (int i = 0; i < 1500; ++i) {
        uint16_t v = rng() % 4 ? recent[rng() % 3] : static_cast<uint16_t>(rng());
        if (v != recent[0]) recent = {v, recent[0], recent[1]};
        frame.push_back(v);
      }
    }
    cases.push_back({"recent values", f});
  }
  {
    // Values that equal the first escapes an encoder might choose.
    Frames f(1);
    for (int v = 0; v < 600; ++v) f[0].push_back(static_cast<uint16_t>(v % 3));
    f.push_back({0, 1, 2, 3, 4});
    cases.push_back({"small values", f});
  }
  cases.push_back({"empty frames around values", {{}, {5, 6}, {}, {6, 5}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncodeAndDecode(c.frames);
    EncodeAndDecode(c.frames, 10);
  }
}

TEST(HuffRoundTrip, RandomSweep) {
  // Many random mixtures of alphabet size, frame length and recent repeats.
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    const uint32_t alphabet = 1 + rng() % (round % 4 == 0 ? 65536 : 300);
    const uint32_t repeatPercent = rng() % 101;
    Frames frames(1 + rng() % 5);
    for (auto& frame : frames) {
      const size_t length = rng() % 1500;
      std::array<uint16_t, 3> recent{0, 0, 0};
      for (size_t i = 0; i < length; ++i) {
        uint16_t v = rng() % 100 < repeatPercent ? recent[rng() % 3]
                                                 : static_cast<uint16_t>((rng() % alphabet) * 2654435761u >> 16);
        if (v != recent[0]) recent = {v, recent[0], recent[1]};
        frame.push_back(v);
      }
    }
    SCOPED_TRACE(round);
    EncodeAndDecode(frames, round % 2 ? 10 : 12);
    if (HasFailure()) return;
  }
}

TEST(HuffTreeFormat, OneValueTreeBitForBit) {
  // 1234 three times: one plain leaf is cheaper than a slot leaf. Escapes are
  // free values that reuse the leaf's bytes (low byte 0xD2 first).
  zthtest::TempDir dir("qel_huff");
  qel::HuffPtr huff(qel::HuffOpen(0));
  qel::HuffInitStats(huff.get());
  for (int i = 0; i < 3; ++i) qel::HuffAddStat(huff.get(), 1234);
  qel::QelFile* file = qel::QelFileCreate(0, dir.File("t"));
  qel::HuffSetOutput(huff.get(), file);
  EXPECT_EQ(qel::HuffStartEncode(huff.get()), 16);  // one node
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(qel::HuffEncode(huff.get(), 1234));
  ASSERT_TRUE(qel::QelFileClose(file));

  zthtest::BitWriter expect;
  expect.Put(1, 1);                       // present
  expect.Put(1, 1);                       // low-byte tree: one leaf 0xD2, end bit
  expect.Put(0, 1);
  expect.Put(0xD2, 8);
  expect.Put(0, 1);
  expect.Put(1, 1);                       // high-byte tree: one leaf 0x04, end bit
  expect.Put(0, 1);
  expect.Put(0x04, 8);
  expect.Put(0, 1);
  for (uint32_t e : {0x00D2u, 0x01D2u, 0x02D2u}) expect.Put(e, 16);
  expect.Put(0, 1);                       // the leaf; its bytes take no bits
  expect.Put(0, 1);                       // end
  EXPECT_EQ(qel::HuffTreeBits(huff.get()), expect.bitCount());
  EXPECT_EQ(ReadAll(dir.File("t")), expect.bytes());
}

TEST(HuffRoundTrip, NothingCountedWritesAnAbsentTree) {
  const RoundTrip r = EncodeAndDecode({{}});
  EXPECT_EQ(r.sizeField, 12);
  EXPECT_EQ(r.treeBits, 1u);
}

TEST(HuffRoundTrip, EveryValueAndFewFreeOnes) {
  // Every 16-bit value as a plain leaf: no free escape exists, so 0 serves.
  Frames all(1);
  for (uint32_t v = 0; v < 65536; ++v) all[0].push_back(static_cast<uint16_t>((v * 40503u) & 0xFFFF));
  all[0].push_back(all[0][5]);
  all[0].push_back(all[0][5]);
  EncodeAndDecode(all);

  // 65534 values: two free, not enough for three distinct escapes.
  Frames most(1);
  for (uint32_t v = 1; v < 65535; ++v) most[0].push_back(static_cast<uint16_t>(v));
  most[0].push_back(40);
  most[0].push_back(40);
  EncodeAndDecode(most);

  // Every value, 0 once as a plain value and many values repeated at once
  // (through slot 0): the slot leaf gets a shorter code than plain 0 but must
  // come after it in the tree.
  Frames repeats(1);
  for (uint32_t v = 1; v < 65536; ++v) {
    repeats[0].push_back(static_cast<uint16_t>(v));
    if (v % 2 == 0) repeats[0].push_back(static_cast<uint16_t>(v));
    if (v == 30000) repeats[0].push_back(0);
  }
  EncodeAndDecode(repeats);

  // Every value, and value 0 repeated right after itself (slot 0 holds it).
  Frames withZeros(1);
  for (uint32_t v = 0; v < 65536; ++v) {
    withZeros[0].push_back(static_cast<uint16_t>(65535 - v));
    if (v % 1000 == 0) withZeros[0].push_back(0);
  }
  withZeros[0].push_back(0);
  withZeros[0].push_back(0);
  EncodeAndDecode(withZeros);
}

TEST(HuffRoundTrip, LongCodesBeyondTheTable) {
  // Fibonacci-like counts give a code as deep as the alphabet is long.
  Frames f(1);
  uint64_t a = 1;
  uint64_t b = 1;
  for (uint16_t v = 100; v < 122; ++v) {
    for (uint64_t i = 0; i < a; ++i) f[0].push_back(v);
    const uint64_t next = a + b;
    a = b;
    b = next;
  }
  // Interleave so that values rarely repeat the previous one.
  std::mt19937 rng(3);
  std::shuffle(f[0].begin(), f[0].end(), rng);
  EncodeAndDecode(f);
  EncodeAndDecode(f, 10);
}

TEST(HuffRoundTrip, SlotsMakeRepeatsCheaperThanPlainCodes) {
  // Each frame: 200 distinct values, each said twice with another value in
  // between. Through slot 1 the repeats need about one bit.
  Frames f(10);
  std::mt19937 rng(11);
  for (auto& frame : f) {
    for (int i = 0; i < 200; ++i) {
      const uint16_t v = static_cast<uint16_t>(rng());
      const uint16_t w = static_cast<uint16_t>(rng());
      frame.insert(frame.end(), {v, w, v});
    }
  }
  const RoundTrip r = EncodeAndDecode(f);
  const uint64_t codeBits = r.totalBits - r.treeBits;
  // 6000 symbols, 4000 of them distinct: plain codes need about 12 bits
  // each; with the slot the repeats cost next to nothing.
  EXPECT_LT(codeBits, 6000u * 9);
}

TEST(HuffRoundTrip, ValueNotCountedIsRefused) {
  zthtest::TempDir dir("qel_huff");
  qel::HuffPtr huff(qel::HuffOpen(0));
  qel::HuffInitStats(huff.get());
  qel::HuffAddStat(huff.get(), 5);
  qel::HuffAddStat(huff.get(), 6);
  qel::QelFilePtr file(qel::QelFileCreate(0, dir.File("x")));
  qel::HuffSetOutput(huff.get(), file.get());
  ASSERT_GT(qel::HuffStartEncode(huff.get()), 0);
  EXPECT_TRUE(qel::HuffEncode(huff.get(), 5));
  EXPECT_FALSE(qel::HuffEncode(huff.get(), 7));
  EXPECT_TRUE(qel::HuffEncodeError(huff.get()));
}

TEST(HuffRoundTrip, WithoutOutputNoTree) {
  qel::HuffPtr huff(qel::HuffOpen(0));
  qel::HuffInitStats(huff.get());
  qel::HuffAddStat(huff.get(), 5);
  EXPECT_EQ(qel::HuffStartEncode(huff.get()), -1);
}

TEST(HuffRoundTrip, FourTreesOfAFileThroughTheDecodersTreeBlock) {
  // The four video trees written one after the other, as a file's tree block,
  // then per frame the symbols of all four interleaved in one bit stream.
  std::mt19937 rng(21);
  constexpr int kFrames = 6;
  struct Symbol {
    int tree;
    uint16_t value;
  };
  std::vector<std::vector<Symbol>> frames(kFrames);
  for (auto& frame : frames) {
    for (int i = 0; i < 800; ++i) {
      const int tree = static_cast<int>(rng() % 4);
      uint16_t v = 0;
      switch (tree) {
        case 0: v = static_cast<uint16_t>(rng() % 7 ? 0x00FF : rng()); break;          // patterns
        case 1: v = static_cast<uint16_t>((rng() % 16) * 257); break;                   // colour pairs
        case 2: v = static_cast<uint16_t>(rng()); break;                                // pixels
        case 3: v = static_cast<uint16_t>((rng() % 4) | (rng() % 3) << 2); break;       // block types
      }
      frame.push_back({tree, v});
    }
  }
  zthtest::TempDir dir("qel_huff");
  const std::string path = dir.File("trees.bin");
  std::array<qel::HuffPtr, 4> huffs;
  for (auto& h : huffs) {
    h.reset(qel::HuffOpen(0));
    qel::HuffInitStats(h.get());
  }
  for (const auto& frame : frames) {
    for (const Symbol& s : frame) qel::HuffAddStat(huffs[s.tree].get(), s.value);
    for (auto& h : huffs) qel::HuffInitLasts(h.get());
  }
  qel::QelFile* file = qel::QelFileCreate(0, path);
  uint32_t sizes[4];
  for (int t = 0; t < 4; ++t) {
    qel::HuffSetOutput(huffs[t].get(), file);
    const int32_t size = qel::HuffStartEncode(huffs[t].get());
    ASSERT_GT(size, 12);
    sizes[t] = static_cast<uint32_t>(size);
  }
  const qel::Huff* all[] = {huffs[0].get(), huffs[1].get(), huffs[2].get(), huffs[3].get()};
  EXPECT_TRUE(qel::HuffTreesLeaveMarker(all, 4));
  qel::QelFileByteAlign(file);
  const uint64_t treeBlockSize = qel::QelFileGetPos(file);
  std::vector<uint64_t> frameStart;
  for (const auto& frame : frames) {
    frameStart.push_back(qel::QelFileGetPos(file));
    for (const Symbol& s : frame) ASSERT_TRUE(qel::HuffEncode(huffs[s.tree].get(), s.value));
    for (auto& h : huffs) qel::HuffInitLasts(h.get());
    qel::QelFileByteAlign(file);
  }
  frameStart.push_back(qel::QelFileGetPos(file));
  ASSERT_TRUE(qel::QelFileClose(file));

  const std::vector<uint8_t> bytes = ReadAll(path);
  zanth::VideoTrees trees;
  ASSERT_EQ(trees.Read(bytes.data(), static_cast<size_t>(treeBlockSize), sizes), zanth::TreeStatus::kOk);
  zanth::BigTree* byIndex[] = {&trees.pattern, &trees.pair, &trees.full, &trees.type};
  for (int f = 0; f < kFrames; ++f) {
    trees.ResetSlots();
    zanth::BitReader bits(bytes.data() + frameStart[f], frameStart[f + 1] - frameStart[f]);
    for (const Symbol& s : frames[f]) ASSERT_EQ(byIndex[s.tree]->Decode(bits), s.value) << "frame " << f;
    EXPECT_FALSE(bits.overrun());
  }
}

TEST(HuffMarker, TreesThatStoreEveryValueAreRefused) {
  zthtest::TempDir dir("qel_huff");
  qel::QelFilePtr file(qel::QelFileCreate(0, dir.File("x")));
  qel::HuffPtr a(qel::HuffOpen(0));
  qel::HuffPtr b(qel::HuffOpen(0));
  qel::HuffInitStats(a.get());
  qel::HuffInitStats(b.get());
  for (uint32_t v = 1; v < 40000; ++v) qel::HuffAddStat(a.get(), static_cast<uint16_t>(v));
  for (uint32_t v = 40000; v < 65536; ++v) qel::HuffAddStat(b.get(), static_cast<uint16_t>(v));
  qel::HuffSetOutput(a.get(), file.get());
  qel::HuffSetOutput(b.get(), file.get());
  ASSERT_GT(qel::HuffStartEncode(a.get()), 0);
  ASSERT_GT(qel::HuffStartEncode(b.get()), 0);
  const qel::Huff* both[] = {a.get(), b.get()};
  EXPECT_TRUE(qel::HuffTreesLeaveMarker(both, 2));  // 0 is stored by neither
  qel::HuffAddStat(b.get(), 0);
  qel::HuffAddStat(b.get(), 7);
  qel::HuffAddStat(b.get(), 0);  // 0 now as a plain value
  ASSERT_GT(qel::HuffStartEncode(b.get()), 0);
  EXPECT_FALSE(qel::HuffTreesLeaveMarker(both, 2));
}

TEST(HuffmanLengths, OptimalAndLimited) {
  // Plain Huffman: 1, 1, 2, 4 -> lengths 3, 3, 2, 1.
  EXPECT_EQ(qel::HuffmanLengths({1, 1, 2, 4}, 32), (std::vector<int>{3, 3, 2, 1}));
  EXPECT_EQ(qel::HuffmanLengths({9}, 32), (std::vector<int>{0}));
  // Fibonacci weights want depth 29; limited to 12 the code still fills the
  // space exactly and stays within the limit.
  std::vector<uint64_t> fib{1, 1};
  while (fib.size() < 30) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  const std::vector<int> plain = qel::HuffmanLengths(fib, 32);
  EXPECT_EQ(*std::max_element(plain.begin(), plain.end()), 29);
  for (int limit : {12, 5}) {
    const std::vector<int> limited = qel::HuffmanLengths(fib, limit);
    double kraft = 0;
    for (int l : limited) {
      EXPECT_LE(l, limit);
      EXPECT_GE(l, 1);
      kraft += std::ldexp(1.0, -l);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  }
}

TEST(ByteTreeWriter, DecoderReadsTreeAndCodes) {
  std::mt19937 rng(5);
  std::vector<std::array<uint64_t, 256>> tables;
  tables.push_back({});  // nothing counted: a single leaf of 0
  std::array<uint64_t, 256> one{};
  one[200] = 50;
  tables.push_back(one);
  std::array<uint64_t, 256> all{};
  for (auto& c : all) c = 1 + rng() % 1000;
  tables.push_back(all);
  std::array<uint64_t, 256> fib{};
  uint64_t a = 1, b = 1;
  for (int v = 0; v < 40; ++v) {
    fib[v * 3] = a;
    const uint64_t n = a + b;
    a = b;
    b = n;
  }
  tables.push_back(fib);  // codes deeper than the limit without it
  for (const auto& counts : tables) {
    const qel::ByteTreeWriter tree(counts);
    qel::BitWriter out;
    tree.Write(out);
    EXPECT_EQ(out.bitCount(), tree.TreeBits());
    std::vector<uint8_t> values;
    for (int v = 0; v < 256; ++v)
      if (tree.Has(static_cast<uint8_t>(v))) {
        EXPECT_LE(tree.Length(static_cast<uint8_t>(v)), qel::ByteTreeWriter::kMaxLength);
        for (int i = 0; i < 3; ++i) values.push_back(static_cast<uint8_t>(v));
      }
    std::shuffle(values.begin(), values.end(), rng);
    for (uint8_t v : values) tree.Encode(out, v);
    const std::vector<uint8_t> bytes = out.Bytes();
    zanth::BitReader bits(bytes.data(), bytes.size());
    zanth::ByteTree read;
    ASSERT_TRUE(read.Read(bits));
    for (uint8_t v : values) ASSERT_EQ(read.Decode(bits), v);
    EXPECT_EQ(bits.bitPosition(), out.bitCount());
  }
}

}  // namespace
