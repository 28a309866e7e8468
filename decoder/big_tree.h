#pragma once
// The big Huffman tree of 16-bit values that the video decoder reads its
// symbols with. In the stream it is:
//
//   1 bit   tree present (0: nothing else follows)
//   1 bit   low-byte tree present, then that byte tree
//   1 bit   high-byte tree present, then that byte tree
//   3 x 16  escape values 0, 1, 2 (low byte, then high byte)
//   the tree in preorder: 1 = internal node (0-branch, then 1-branch),
//           0 = leaf whose value is a low byte (low-byte tree) then a high
//           byte (high-byte tree)
//   1 bit   end (0)
//
// Each tree has three recent-value slots. The last leaf read whose value
// equals escape 0 (else 1, else 2, compared in that order) decodes as the
// slot's content; earlier leaves with that value decode as 0, and so does
// every slot leaf's own stored value. Decoding a value v that differs from
// slot 0 shifts the slots (2 <- 1 <- 0 <- v).
//
// An absent tree decodes 0 without consuming bits; so does an absent byte tree
// while the big tree is read.

#include <cstdint>
#include <memory>

#include "decoder/bit_reader.h"

namespace zanth {

enum class TreeStatus { kOk, kTruncated, kCorrupt, kTooLarge, kOutOfMemory };

class BigTree {
 public:
  // Largest node count accepted whatever the size field says.
  static constexpr uint32_t kMaxNodes = 1u << 18;
  // The most bits a tree of kMaxNodes nodes can take in a stream: its flags,
  // two byte trees of 511 nodes (255 internal bits, 256 leaves of 9 bits, an
  // end bit), three 16-bit escapes, and the nodes, each leaf coded with two
  // byte codes of at most 255 bits.
  static constexpr uint64_t kMaxStreamBits =
      3 + 2 * (255 + 256 * 9 + 1) + 48 + uint64_t{kMaxNodes / 2} + uint64_t{kMaxNodes / 2 + 1} * (1 + 2 * 255);

  BigTree() = default;
  BigTree(const BigTree&) = delete;
  BigTree& operator=(const BigTree&) = delete;
  ~BigTree();

  // Reads one big tree and builds its look-up table of `tableBits` bits (12,
  // or 10 for the block-type tree). `sizeField` is the file's reservation for
  // the decoded nodes: 4 bytes per node plus 12; a tree needing more is
  // kTooLarge. A byte sub-tree that is malformed is kCorrupt; data ending
  // inside the tree is kTruncated.
  [[nodiscard]] TreeStatus Read(BitReader& bits, uint32_t sizeField, int tableBits);

  bool present() const { return nodes_ != nullptr; }
  uint32_t nodeCount() const { return nodeCount_; }

  // Calls f(value) for every leaf value held in the tree (slot leaves as 0).
  template <class F>
  void ForEachLeafValue(F&& f) const {
    for (uint32_t i = 0; i < nodeCount_; ++i)
      if (!(nodes_[i] & kInternal)) f(nodes_[i] & 0xFFFFu);
  }

  void ResetSlots() { slots_[0] = slots_[1] = slots_[2] = 0; }
  const uint16_t* slots() const { return slots_; }

  // The next value. Never reads outside the reader's data.
  template <class Bits>
  uint32_t Decode(Bits& bits) {
    if (!table_) return 0;
    const uint32_t entry = table_[bits.PeekBits(tableBits_)];
    bits.SkipBits(static_cast<int>(entry & 0x1F));
    uint32_t index = entry >> 8;
    uint32_t word = nodes_[index];
    // Children always follow their parent, so the walk ends.
    while (word & kInternal) {
      index = bits.ReadBit() ? (word & ~kInternal) : index + 1;
      word = nodes_[index];
    }
    const uint32_t slot = (word >> 16) & 3;
    const uint32_t v = slot ? slots_[slot - 1] : (word & 0xFFFFu);
    if (v != slots_[0]) {
      slots_[2] = slots_[1];
      slots_[1] = slots_[0];
      slots_[0] = static_cast<uint16_t>(v);
    }
    return v;
  }

 private:
  // Node word: internal nodes have bit 31 set and the index of their 1-branch
  // child below it (the 0-branch child is the next node). Leaves hold their
  // value in bits 0-15 and, for a slot leaf, slot + 1 in bits 16-17.
  static constexpr uint32_t kInternal = 0x80000000u;

  struct LeafCoding;

  void Release();
  // The nodes in preorder, up to `capacity` of them, into nodes_; slotLeaf[s]
  // receives the last leaf holding escape s (-1 when none does).
  [[nodiscard]] TreeStatus ReadNodes(BitReader& bits, uint32_t capacity, const LeafCoding& coding,
                                     int64_t slotLeaf[3]);
  void BuildTable();

  uint32_t* nodes_ = nullptr;
  uint32_t nodeCount_ = 0;
  uint32_t* table_ = nullptr;  // entry: node index << 8 | bits used
  int tableBits_ = 0;
  uint16_t slots_[3] = {0, 0, 0};
};

// The four trees of a file's tree block, in stream order.
struct VideoTrees {
  // The largest tree block four trees can fill; a larger announced block is
  // corrupt.
  static constexpr uint64_t kMaxBlockBytes = 4 * ((BigTree::kMaxStreamBits + 7) / 8) + 4;

  BigTree pattern;
  BigTree pair;
  BigTree full;
  BigTree type;

  // Reads the tree block. The sizes are the header's four size fields.
  // Besides the tree errors, kCorrupt when all 65536 values occur as leaves
  // (the layout needs one value that no leaf holds).
  [[nodiscard]] TreeStatus Read(const uint8_t* block, size_t blockSize, const uint32_t sizes[4]);

  void ResetSlots() {
    pattern.ResetSlots();
    pair.ResetSlots();
    full.ResetSlots();
    type.ResetSlots();
  }
};

}  // namespace zanth
