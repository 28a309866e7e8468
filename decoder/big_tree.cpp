#include "decoder/big_tree.h"

#include <cstring>

#include "decoder/allocator.h"
#include "decoder/byte_tree.h"

namespace zanth {

BigTree::~BigTree() { Release(); }

void BigTree::Release() {
  ZanthFree(nodes_);
  ZanthFree(table_);
  nodes_ = nullptr;
  table_ = nullptr;
  nodeCount_ = 0;
}

// What comes before the nodes: the byte trees that code the leaf values and
// the three escape values.
struct BigTree::LeafCoding {
  // The two byte trees live only while this tree is read.
  std::unique_ptr<ByteTree> low = std::make_unique<ByteTree>();
  std::unique_ptr<ByteTree> high = std::make_unique<ByteTree>();
  bool hasLow = false, hasHigh = false;
  uint32_t escapes[3] = {};

  TreeStatus Read(BitReader& bits) {
    hasLow = bits.ReadBit();
    if (hasLow && !low->Read(bits)) return bits.overrun() ? TreeStatus::kTruncated : TreeStatus::kCorrupt;
    hasHigh = bits.ReadBit();
    if (hasHigh && !high->Read(bits)) return bits.overrun() ? TreeStatus::kTruncated : TreeStatus::kCorrupt;
    for (uint32_t& e : escapes) {
      e = bits.ReadBits(8);
      e |= bits.ReadBits(8) << 8;
    }
    return bits.overrun() ? TreeStatus::kTruncated : TreeStatus::kOk;
  }

  // One leaf value: a byte from each tree, or 0 with no bits for a tree that is absent.
  uint32_t Value(BitReader& bits) const {
    uint32_t v = hasLow ? low->Decode(bits) : 0;
    v |= (hasHigh ? high->Decode(bits) : 0) << 8;
    return v;
  }
};

TreeStatus BigTree::Read(BitReader& bits, uint32_t sizeField, int tableBits) {
  Release();
  ResetSlots();
  tableBits_ = tableBits;
  if (!bits.ReadBit()) return bits.overrun() ? TreeStatus::kTruncated : TreeStatus::kOk;
  LeafCoding coding;
  TreeStatus status = coding.Read(bits);
  if (status != TreeStatus::kOk) return status;

  // Every node costs at least one bit, so the data bounds the count as well
  // as the size field does; nothing larger than both is ever allocated.
  if (sizeField < 16) return TreeStatus::kTooLarge;
  uint64_t capacity = (uint64_t{sizeField} - 12) / 4;
  if (capacity > kMaxNodes) capacity = kMaxNodes;
  if (capacity > bits.bitsLeft() + 1) capacity = bits.bitsLeft() + 1;
  nodes_ = static_cast<uint32_t*>(ZanthAlloc(static_cast<size_t>(capacity) * 4));
  if (!nodes_) return TreeStatus::kOutOfMemory;

  int64_t slotLeaf[3] = {-1, -1, -1};
  status = ReadNodes(bits, static_cast<uint32_t>(capacity), coding, slotLeaf);
  if (status == TreeStatus::kOk) {
    (void)bits.ReadBit();  // end bit; its value means nothing
    if (bits.overrun()) status = TreeStatus::kTruncated;
  }
  if (status != TreeStatus::kOk) {
    Release();
    return status;
  }
  for (int s = 0; s < 3; ++s)
    if (slotLeaf[s] >= 0) nodes_[slotLeaf[s]] = static_cast<uint32_t>(s + 1) << 16;
  BuildTable();
  if (!table_) {
    Release();
    return TreeStatus::kOutOfMemory;
  }
  return TreeStatus::kOk;
}

TreeStatus BigTree::ReadNodes(BitReader& bits, uint32_t capacity, const LeafCoding& coding, int64_t slotLeaf[3]) {
  // Internal nodes still waiting for their 1-branch; preorder makes the most
  // recent the next to receive one. Kept in the node words themselves would
  // need a second pass, so a separate stack of node indices is used.
  uint32_t* open = static_cast<uint32_t*>(ZanthAlloc(static_cast<size_t>(capacity) * 4));
  if (!open) return TreeStatus::kOutOfMemory;
  uint32_t openCount = 0;
  TreeStatus status = TreeStatus::kOk;
  for (;;) {
    if (nodeCount_ == capacity) {
      status = bits.bitsLeft() == 0 ? TreeStatus::kTruncated : TreeStatus::kTooLarge;
      break;
    }
    const uint32_t index = nodeCount_++;
    if (bits.ReadBit()) {
      nodes_[index] = kInternal;
      open[openCount++] = index;
    } else {
      const uint32_t v = coding.Value(bits);
      uint32_t word = v;
      for (int s = 0; s < 3; ++s) {
        if (v == coding.escapes[s]) {
          slotLeaf[s] = index;
          word = 0;
          break;
        }
      }
      nodes_[index] = word;
      if (openCount == 0) break;
      // The 1-branch link of a parent is set when its 0-branch subtree ends,
      // i.e. the node after that subtree's last leaf: correct for preorder.
      const uint32_t parent = open[--openCount];
      nodes_[parent] = kInternal | (index + 1);
    }
    if (bits.overrun()) {
      status = TreeStatus::kTruncated;
      break;
    }
  }
  ZanthFree(open);
  return status;
}

void BigTree::BuildTable() {
  const uint32_t size = 1u << tableBits_;
  table_ = static_cast<uint32_t*>(ZanthAlloc(size * 4));
  if (!table_) return;
  struct Pending {
    uint32_t node;
    uint32_t depth;
    uint32_t code;  // path so far, first bit lowest
  };
  // Depth-first: each pop pushes at most two, so the stack never holds more
  // than one entry per level plus one.
  Pending stack[40];
  int top = 0;
  stack[top++] = Pending{0, 0, 0};
  while (top > 0) {
    const Pending p = stack[--top];
    const uint32_t word = nodes_[p.node];
    if (!(word & kInternal) || p.depth == static_cast<uint32_t>(tableBits_)) {
      const uint32_t entry = (p.node << 8) | p.depth;
      for (uint32_t i = p.code; i < size; i += 1u << p.depth) table_[i] = entry;
      continue;
    }
    stack[top++] = Pending{p.node + 1, p.depth + 1, p.code};
    stack[top++] = Pending{word & ~kInternal, p.depth + 1, p.code | (1u << p.depth)};
  }
}

TreeStatus VideoTrees::Read(const uint8_t* block, size_t blockSize, const uint32_t sizes[4]) {
  BitReader bits(block, blockSize);
  BigTree* trees[4] = {&pattern, &pair, &full, &type};
  for (int i = 0; i < 4; ++i) {
    const TreeStatus s = trees[i]->Read(bits, sizes[i], i == 3 ? 10 : 12);
    if (s != TreeStatus::kOk) return s;
  }
  // The layout of a decoded tree in memory needs one value that no leaf
  // holds; a file that uses every value cannot be laid out.
  auto seen = std::make_unique<uint64_t[]>(65536 / 64);
  std::memset(seen.get(), 0, 65536 / 8);
  uint32_t distinct = 0;
  for (BigTree* t : trees) {
    t->ForEachLeafValue([&](uint32_t v) {
      uint64_t& w = seen[v >> 6];
      const uint64_t bit = uint64_t{1} << (v & 63);
      if (!(w & bit)) {
        w |= bit;
        ++distinct;
      }
    });
  }
  return distinct == 65536 ? TreeStatus::kCorrupt : TreeStatus::kOk;
}

}  // namespace zanth
