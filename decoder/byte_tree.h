#pragma once
// A Huffman tree over byte values, as the format stores it in a bit stream
// (least significant bit first):
//
//   1 = an internal node: its 0-branch subtree follows, then its 1-branch subtree
//   0 = a leaf: an 8-bit value follows
//   after the whole tree one more bit (written as 0) ends it.
//
// A tree that is a single leaf decodes its value without consuming any bits.
//
// Read() accepts at most 256 leaves (511 nodes) and rejects a stream that ends
// inside the tree. The tree is parsed without recursion, so no input can
// exhaust the stack. Decode() resolves most codes with one table look-up and
// finishes longer ones bit by bit; it never reads outside the reader's data
// (bits past the end read as 0 and set the reader's overrun flag).

#include <array>
#include <cstdint>

#include "decoder/bit_reader.h"

namespace zanth {

class ByteTree {
 public:
  static constexpr int kMaxLeaves = 256;
  static constexpr int kMaxNodes = 2 * kMaxLeaves - 1;
  static constexpr int kTableBits = 10;

  // Reads one tree with its end bit. On false (too many nodes, or the data
  // ended inside the tree) the tree is not valid and must not be used; the
  // reader's position is then unspecified.
  [[nodiscard]] bool Read(BitReader& bits);

  // The next value coded with this tree. Must only be called on a valid tree.
  uint8_t Decode(BitReader& bits) const {
    const uint32_t entry = table_[bits.PeekBits(kTableBits)];
    bits.SkipBits(static_cast<int>(entry & 0xFF));
    uint32_t node = entry >> 8;
    while (nodes_[node].leaf == 0) node = nodes_[node].next[bits.ReadBit()];
    return nodes_[node].value;
  }

  bool valid() const { return valid_; }

 private:
  struct Node {
    uint16_t next[2];  // children of an internal node
    uint8_t value;     // value of a leaf
    uint8_t leaf;      // 1 for a leaf
  };

  void BuildTable();

  // Entry: node index << 8 | bits used to reach it (at most kTableBits).
  std::array<uint32_t, 1u << kTableBits> table_{};
  std::array<Node, kMaxNodes> nodes_{};
  bool valid_ = false;
};

}  // namespace zanth
