#pragma once
// Huffman code lengths and canonical codes, shared by the byte-tree writer and
// the big-tree encoder.
//
// A tree stored in preorder must be full (every internal node has two
// children), so the lengths always fill the code space exactly (their Kraft
// sum is 1), also when they are limited.

#include <cstdint>
#include <vector>

namespace qel {

// Optimal code lengths for the weights (zero weights allowed; every entry
// gets a leaf), no longer than `maxLength`. One entry gets length 0 (a tree
// that is a single leaf). When plain Huffman codes would be longer than
// `maxLength`, the longest codes are cut and the least frequent shorter ones
// lengthened until the code fits again, then the code space is filled.
// Requires weights.size() <= 2^maxLength.
std::vector<int> HuffmanLengths(const std::vector<uint64_t>& weights, int maxLength);

// Canonical codes for the lengths: entries ordered by (length, index) get
// consecutive codes, so a preorder walk (0-branch first) meets the leaves in
// that order. Codes are returned with their first bit lowest, ready for a
// least-significant-first bit writer. `order` receives the entries in
// preorder. Lengths above 32 are not allowed.
struct CanonicalCode {
  std::vector<uint32_t> codes;
  std::vector<uint32_t> order;
};
CanonicalCode MakeCanonicalCode(const std::vector<int>& lengths);

// Writes the preorder shape of a full tree whose leaves, in preorder, have
// the given codes and lengths: for each leaf the internal-node bits (1) that
// lead to it, then calls leaf(i) to write the leaf bit (0) and its value.
template <class Out, class LeafWriter>
void WritePreorder(Out& out, const CanonicalCode& code, const std::vector<int>& lengths, LeafWriter&& leaf) {
  // The previous leaf's code, first bit highest, and its length.
  uint64_t prev = 0;
  int prevLength = -1;
  for (uint32_t index : code.order) {
    const int length = lengths[index];
    // The code with its first bit highest.
    uint64_t msb = 0;
    for (int b = 0; b < length; ++b) msb = (msb << 1) | ((code.codes[index] >> b) & 1u);
    int internal = length;
    if (prevLength >= 0) {
      // The paths part at the first bit where they differ: the previous leaf
      // took the 0-branch there, this one the 1-branch. Nodes above it are
      // already written; this leaf's own path begins one level below it.
      int split = 0;
      while (split < length && split < prevLength &&
             ((msb >> (length - 1 - split)) & 1u) == ((prev >> (prevLength - 1 - split)) & 1u))
        ++split;
      internal = length - split - 1;
    }
    for (int i = 0; i < internal; ++i) out.PutBits(1, 1);
    leaf(index);
    prev = msb;
    prevLength = length;
  }
}

}  // namespace qel
