#pragma once
// A Huffman tree over byte values, built from counts and written in the form
// the decoder's byte-tree reader takes (decoder/byte_tree.h): in preorder, 1
// for an internal node (0-branch subtree, then 1-branch subtree), 0 and eight
// value bits for a leaf, then one end bit 0.
//
// Values with a count of 0 get no leaf. With no value counted at all the tree
// is a single leaf of value 0. A single-leaf tree codes its value with no bits.
// Codes are at most kMaxLength bits long.

#include <array>
#include <cstdint>

namespace qel {

class ByteTreeWriter {
 public:
  static constexpr int kMaxLength = 32;

  // Builds the optimal tree for the counts.
  explicit ByteTreeWriter(const std::array<uint64_t, 256>& counts);

  // Writes the tree and its end bit to any sink with PutBits(bits, count).
  template <class Out>
  void Write(Out& out) const {
    for (int i = 0; i < leafCount_; ++i) {
      if (internalBefore_[i] > 0) PutOnes(out, internalBefore_[i]);
      out.PutBits(static_cast<uint32_t>(leafValue_[i]) << 1, 9);  // leaf bit 0, then the value
    }
    out.PutBits(0, 1);
  }

  // Writes the code of a value that has a leaf.
  template <class Out>
  void Encode(Out& out, uint8_t value) const {
    out.PutBits(code_[value], length_[value]);
  }

  bool Has(uint8_t value) const { return present_[value]; }
  int Length(uint8_t value) const { return length_[value]; }
  int leafCount() const { return leafCount_; }
  // Bits that Write() produces.
  uint64_t TreeBits() const { return treeBits_; }

 private:
  template <class Out>
  static void PutOnes(Out& out, int count) {
    while (count > 0) {
      const int n = count > 32 ? 32 : count;
      out.PutBits(n == 32 ? 0xFFFFFFFFu : (1u << n) - 1, n);
      count -= n;
    }
  }

  std::array<uint32_t, 256> code_{};
  std::array<uint8_t, 256> length_{};
  std::array<bool, 256> present_{};
  // Leaves in preorder with the count of internal-node bits written before each.
  std::array<uint8_t, 256> leafValue_{};
  std::array<int, 256> internalBefore_{};
  int leafCount_ = 0;
  uint64_t treeBits_ = 0;
};

// The bits that a byte tree of these counts costs: its description plus the
// codes of all the counted values.
uint64_t ByteTreeCost(const std::array<uint64_t, 256>& counts);

}  // namespace qel
