#include "qelutil/sound/byte_tree_code.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace zanth {

ByteTreeCode::ByteTreeCode(const std::array<uint32_t, 256>& counts) {
  // Codes are kept within kMaxCodeLength bits: should a skewed count table
  // make the tree deeper, the counts are flattened and the tree rebuilt.
  std::array<uint32_t, 256> work = counts;
  while (Build(work) > kMaxCodeLength) {
    for (uint32_t& c : work) c = c == 0 ? 0 : c / 2 + 1;
  }
}

int ByteTreeCode::Build(const std::array<uint32_t, 256>& counts) {
  nodes_ = {};
  nodeCount_ = 0;
  codes_ = {};
  // Weight, then node; ties resolved by the lower node index so the tree is
  // the same on every run.
  using Entry = std::pair<uint64_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    nodes_[nodeCount_].value = v;
    queue.push({counts[v], nodeCount_++});
  }
  if (nodeCount_ == 0) nodes_[nodeCount_++].value = 0;
  if (queue.size() <= 1) {
    root_ = 0;
  } else {
    while (queue.size() > 1) {
      const Entry a = queue.top();
      queue.pop();
      const Entry b = queue.top();
      queue.pop();
      Node& parent = nodes_[nodeCount_];
      parent.child[0] = a.second;
      parent.child[1] = b.second;
      queue.push({a.first + b.first, nodeCount_++});
    }
    root_ = queue.top().second;
  }
  // A full binary tree of L leaves has 2L - 1 nodes, one bit each, plus a
  // value byte per leaf and the end bit.
  const uint32_t leaves = static_cast<uint32_t>((nodeCount_ + 1) / 2);
  treeBits_ = static_cast<uint32_t>(nodeCount_) + 8 * leaves + 1;
  return Assign(root_, 0, 0);
}

// Depth is bounded by the leaf count (at most 255 levels), and the recursion
// runs over our own tree only.
int ByteTreeCode::Assign(int node, uint32_t bits, int length) {
  const Node& n = nodes_[node];
  if (n.child[0] < 0) {
    codes_[n.value] = {bits, length};
    return length;
  }
  const int a = Assign(n.child[0], bits, length + 1);
  const int b = Assign(n.child[1], bits | (length < 32 ? 1u << length : 0u), length + 1);
  return std::max(a, b);
}

void ByteTreeCode::WriteTree(BitSink& out) const {
  // Preorder without recursion.
  std::vector<int> stack{root_};
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    const Node& n = nodes_[node];
    if (n.child[0] < 0) {
      out.PutBit(0);
      out.Put(static_cast<uint32_t>(n.value), 8);
    } else {
      out.PutBit(1);
      stack.push_back(n.child[1]);
      stack.push_back(n.child[0]);
    }
  }
  out.PutBit(0);
}

uint64_t ByteTreeCode::CodedBits(const std::array<uint32_t, 256>& counts) const {
  uint64_t bits = 0;
  for (int v = 0; v < 256; ++v) bits += uint64_t{counts[v]} * static_cast<uint32_t>(codes_[v].length);
  return bits;
}

}  // namespace zanth
