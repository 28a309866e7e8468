#include "qelutil/huffman_code.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace qel {
namespace {

// Plain Huffman lengths by the two-queue method: leaves sorted by weight, the
// internal nodes are made in order of non-decreasing weight, so the smallest
// two are always at the heads of the two queues.
std::vector<int> PlainLengths(const std::vector<uint64_t>& weights) {
  const size_t n = weights.size();
  std::vector<uint32_t> leaves(n);
  std::iota(leaves.begin(), leaves.end(), 0u);
  std::stable_sort(leaves.begin(), leaves.end(), [&](uint32_t a, uint32_t b) { return weights[a] < weights[b]; });
  // Nodes 0..n-1 are the leaves in sorted order, n.. the internal ones.
  std::vector<uint64_t> weight(2 * n - 1);
  std::vector<uint32_t> parent(2 * n - 1, 0);
  for (size_t i = 0; i < n; ++i) weight[i] = weights[leaves[i]];
  size_t nextLeaf = 0;
  size_t nextInternal = n;
  size_t made = n;
  auto take = [&]() {
    if (nextLeaf < n && (nextInternal == made || weight[nextLeaf] <= weight[nextInternal])) return nextLeaf++;
    return nextInternal++;
  };
  while (made < 2 * n - 1) {
    const size_t a = take();
    const size_t b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint32_t>(made);
    ++made;
  }
  // The root is the last node; parents come after their children.
  std::vector<int> depth(2 * n - 1, 0);
  for (size_t i = 2 * n - 1; i-- > 0;)
    if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;
  std::vector<int> lengths(n);
  for (size_t i = 0; i < n; ++i) lengths[leaves[i]] = depth[i];
  return lengths;
}

// Brings over-long lengths down to maxLength and makes the Kraft sum exactly 1.
void LimitLengths(std::vector<int>& lengths, const std::vector<uint64_t>& weights, int maxLength) {
  const uint64_t full = uint64_t{1} << maxLength;
  auto unit = [&](int length) { return uint64_t{1} << (maxLength - length); };
  uint64_t kraft = 0;
  for (int& l : lengths) {
    l = std::min(l, maxLength);
    kraft += unit(l);
  }
  std::vector<uint32_t> byWeight(lengths.size());
  std::iota(byWeight.begin(), byWeight.end(), 0u);
  std::stable_sort(byWeight.begin(), byWeight.end(), [&](uint32_t a, uint32_t b) { return weights[a] < weights[b]; });
  // Lengthen the rarest codes, one bit at a time, until the code fits.
  while (kraft > full) {
    for (uint32_t i : byWeight) {
      if (kraft <= full) break;
      if (lengths[i] < maxLength) {
        ++lengths[i];
        kraft -= unit(lengths[i]);
      }
    }
  }
  // Fill what is left of the code space by shortening the deepest codes, the
  // most frequent first. The gap is always a multiple of the deepest code's
  // share, so this ends exactly at 1.
  while (kraft < full) {
    int deepest = 0;
    for (int l : lengths) deepest = std::max(deepest, l);
    for (auto it = byWeight.rbegin(); it != byWeight.rend() && kraft < full; ++it) {
      if (lengths[*it] != deepest) continue;
      kraft += unit(lengths[*it]);
      --lengths[*it];
    }
  }
}

}  // namespace

std::vector<int> HuffmanLengths(const std::vector<uint64_t>& weights, int maxLength) {
  const size_t n = weights.size();
  if (n == 0) return {};
  if (n == 1) return {0};
  assert(maxLength <= 32 && n <= (uint64_t{1} << maxLength));
  std::vector<int> lengths = PlainLengths(weights);
  if (*std::max_element(lengths.begin(), lengths.end()) > maxLength) LimitLengths(lengths, weights, maxLength);
  return lengths;
}

CanonicalCode MakeCanonicalCode(const std::vector<int>& lengths) {
  CanonicalCode c;
  const size_t n = lengths.size();
  c.codes.assign(n, 0);
  c.order.resize(n);
  std::iota(c.order.begin(), c.order.end(), 0u);
  std::stable_sort(c.order.begin(), c.order.end(), [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
  uint64_t code = 0;
  int length = n ? lengths[c.order[0]] : 0;
  for (uint32_t index : c.order) {
    assert(lengths[index] <= 32);
    code <<= (lengths[index] - length);
    length = lengths[index];
    uint32_t reversed = 0;
    for (int b = 0; b < length; ++b) reversed |= static_cast<uint32_t>((code >> (length - 1 - b)) & 1u) << b;
    c.codes[index] = reversed;
    ++code;
  }
  return c;
}

}  // namespace qel
