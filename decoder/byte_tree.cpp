#include "decoder/byte_tree.h"

namespace zanth {

bool ByteTree::Read(BitReader& bits) {
  valid_ = false;
  // Internal nodes whose 1-branch is still to be read. Preorder means the most
  // recent one is always the next to receive a subtree.
  std::array<uint16_t, kMaxNodes> open;
  int openCount = 0;
  int nodeCount = 0;
  int leafCount = 0;
  int parent = -1;  // node that receives the next node, -1 for the root
  int side = 0;
  for (;;) {
    if (nodeCount == kMaxNodes) return false;
    const int index = nodeCount++;
    if (parent >= 0) nodes_[parent].next[side] = static_cast<uint16_t>(index);
    Node& node = nodes_[index];
    if (bits.ReadBit()) {
      node = Node{{0, 0}, 0, 0};
      open[openCount++] = static_cast<uint16_t>(index);
      parent = index;
      side = 0;
    } else {
      node = Node{{0, 0}, static_cast<uint8_t>(bits.ReadBits(8)), 1};
      if (++leafCount > kMaxLeaves) return false;
      if (openCount == 0) break;
      parent = open[--openCount];
      side = 1;
    }
    if (bits.overrun()) return false;
  }
  // The end bit. Its value carries no meaning for decoding, so it is not checked.
  (void)bits.ReadBit();
  if (bits.overrun()) return false;
  BuildTable();
  valid_ = true;
  return true;
}

void ByteTree::BuildTable() {
  // Walks every node above the table depth once; a leaf at depth d owns every
  // index whose low d bits are its code, which gives 2^(kTableBits - d) entries.
  struct Pending {
    uint16_t node;
    uint16_t depth;
    uint32_t code;  // the path so far, first bit lowest
  };
  std::array<Pending, kMaxNodes> stack;
  int top = 0;
  stack[top++] = Pending{0, 0, 0};
  while (top > 0) {
    const Pending p = stack[--top];
    const Node& node = nodes_[p.node];
    if (node.leaf || p.depth == kTableBits) {
      const uint32_t entry = (uint32_t{p.node} << 8) | p.depth;
      for (uint32_t i = p.code; i < table_.size(); i += 1u << p.depth) table_[i] = entry;
      continue;
    }
    const uint16_t depth = static_cast<uint16_t>(p.depth + 1);
    stack[top++] = Pending{node.next[0], depth, p.code};
    stack[top++] = Pending{node.next[1], depth, p.code | (1u << p.depth)};
  }
}

}  // namespace zanth
