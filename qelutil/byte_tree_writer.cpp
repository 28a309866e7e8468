/*
 * Builds a length-limited Huffman code for byte counts through HuffmanLengths and
 * MakeCanonicalCode, and keeps each value's code and length for Encode. The constructor also walks
 * the tree once in preorder and records the leaf order with the internal-node bits before each
 * leaf. Write can then replay the tree without the code object. ByteTreeCost prices a tree
 * together with all the coded values.
 */
#include "qelutil/byte_tree_writer.h"

#include <cstddef>
#include <vector>

#include "qelutil/huffman_code.h"

namespace qel {
namespace {

// Counts internal-node bits per leaf instead of writing them.
struct CountingSink {
  int pending = 0;
  void PutBits(uint32_t, int count) { pending += count; }
};

}  // namespace

ByteTreeWriter::ByteTreeWriter(const std::array<uint64_t, 256>& counts) {
  std::vector<uint64_t> weights;
  std::vector<uint8_t> values;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    weights.push_back(counts[v]);
    values.push_back(static_cast<uint8_t>(v));
  }
  // No counted value still gives one leaf, so the tree is never empty.
  if (values.empty()) {
    weights.push_back(1);
    values.push_back(0);
  }
  const std::vector<int> lengths = HuffmanLengths(weights, kMaxLength);
  const CanonicalCode code = MakeCanonicalCode(lengths);
  for (size_t i = 0; i < values.size(); ++i) {
    code_[values[i]] = code.codes[i];
    length_[values[i]] = static_cast<uint8_t>(lengths[i]);
    present_[values[i]] = true;
  }
  CountingSink sink;
  // The callback runs at each leaf in preorder; at that moment the sink holds the internal-node
  // bits written since the previous leaf, which are stored and reset.
  WritePreorder(sink, code, lengths, [&](uint32_t index) {
    leafValue_[leafCount_] = values[index];
    internalBefore_[leafCount_] = sink.pending;
    sink.pending = 0;
    ++leafCount_;
  });
  // One bit per node, eight value bits per leaf, one end bit.
  treeBits_ = static_cast<uint64_t>(2 * leafCount_ - 1) + 8u * static_cast<uint64_t>(leafCount_) + 1;
}

uint64_t ByteTreeCost(const std::array<uint64_t, 256>& counts) {
  const ByteTreeWriter tree(counts);
  uint64_t bits = tree.TreeBits();
  // Values without a leaf have length 0 and add nothing.
  for (int v = 0; v < 256; ++v) bits += counts[v] * static_cast<uint64_t>(tree.Length(static_cast<uint8_t>(v)));
  return bits;
}

}  // namespace qel
