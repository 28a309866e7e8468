#pragma once
// A Huffman code over byte values, built from counts and written as the
// byte tree the decoder reads: preorder, 1 = internal node (0-branch subtree,
// then 1-branch subtree), 0 = leaf followed by its 8-bit value, and one 0 bit
// after the whole tree. A code of one value is a single leaf and spends no
// bits per value.

#include <array>
#include <cstdint>

#include "qelutil/sound/bit_sink.h"

namespace zanth {

class ByteTreeCode {
 public:
  // Builds the optimal code for `counts`. Values with count 0 get no code;
  // when every count is 0 the code is a single leaf of value 0.
  explicit ByteTreeCode(const std::array<uint32_t, 256>& counts);

  // Writes the tree with its end bit.
  void WriteTree(BitSink& out) const;
  // Writes the code of `value`, which must have had a non-zero count.
  void Encode(BitSink& out, uint8_t value) const {
    const Code& c = codes_[value];
    out.Put(c.bits, c.length);
  }

  // Bits the tree takes, end bit included.
  uint32_t treeBits() const { return treeBits_; }
  // Bits the values counted in `counts` take with this code.
  uint64_t CodedBits(const std::array<uint32_t, 256>& counts) const;

 private:
  struct Node {
    int child[2] = {-1, -1};  // -1 on leaves
    int value = 0;
  };
  // A code with its bits in stream order: the first bit to send is bit 0.
  struct Code {
    uint32_t bits = 0;
    int length = 0;
  };

  static constexpr int kMaxCodeLength = 30;

  // Builds the tree and the codes; returns the longest code length.
  int Build(const std::array<uint32_t, 256>& counts);
  int Assign(int node, uint32_t bits, int length);

  std::array<Node, 511> nodes_{};
  int nodeCount_ = 0;
  int root_ = 0;
  std::array<Code, 256> codes_{};
  uint32_t treeBits_ = 0;
};

}  // namespace zanth
