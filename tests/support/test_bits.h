#pragma once
// Byte trees given as their leaves in preorder with their depths, written
// with the shared bit writer.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/support/bit_writer.h"

namespace zanth::test {

using zthtest::BitWriter;

// A byte tree described by its leaves, left (0-branch) to right, each with its
// depth; the depths must describe a full binary tree.
class TestTree {
 public:
  struct Leaf {
    uint8_t value;
    int depth;
  };
  explicit TestTree(std::vector<Leaf> leaves) : leaves_(std::move(leaves)) {
    size_t next = 0;
    Build(0, {}, next, /*write=*/nullptr);
    if (next != leaves_.size()) throw std::logic_error("leaves do not form a full tree");
  }

  // A tree of every value 0..255, each coded with 8 bits.
  static TestTree Flat() {
    std::vector<Leaf> leaves;
    for (int v = 0; v < 256; ++v) leaves.push_back({static_cast<uint8_t>(v), 8});
    return TestTree(leaves);
  }
  // A comb: value k at depth k + 1, the last at depth count - 1.
  static TestTree Comb(int count) {
    std::vector<Leaf> leaves;
    for (int k = 0; k < count; ++k) leaves.push_back({static_cast<uint8_t>(k), k + 1 < count ? k + 1 : count - 1});
    return TestTree(leaves);
  }

  // Writes the tree and its end bit.
  void Write(BitWriter& out) const {
    size_t next = 0;
    Build(0, {}, next, &out);
    out.PutBit(0);
  }

  void Encode(BitWriter& out, uint8_t value) const {
    auto it = codes_.find(value);
    if (it == codes_.end()) throw std::logic_error("value not in tree");
    for (uint8_t bit : it->second) out.PutBit(bit);
  }
  bool Has(uint8_t value) const { return codes_.count(value) != 0; }
  int CodeLength(uint8_t value) const { return static_cast<int>(codes_.at(value).size()); }

 private:
  void Build(int depth, std::vector<uint8_t> code, size_t& next, BitWriter* out) const {
    if (next >= leaves_.size()) throw std::logic_error("tree runs out of leaves");
    if (leaves_[next].depth == depth) {
      if (out) {
        out->PutBit(0);
        out->Put(leaves_[next].value, 8);
      } else if (!codes_.count(leaves_[next].value)) {
        codes_[leaves_[next].value] = code;
      }
      ++next;
      return;
    }
    if (depth > 300) throw std::logic_error("tree too deep");
    if (out) out->PutBit(1);
    code.push_back(0);
    Build(depth + 1, code, next, out);
    code.back() = 1;
    Build(depth + 1, code, next, out);
  }

  std::vector<Leaf> leaves_;
  mutable std::map<uint8_t, std::vector<uint8_t>> codes_;
};

}  // namespace zanth::test
