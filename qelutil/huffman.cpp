#include "qelutil/huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <vector>

#include "qelutil/byte_tree_writer.h"
#include "qelutil/huffman_code.h"

namespace qel {
namespace {

constexpr uint32_t kValues = 65536;
constexpr uint8_t kNoLeaf = 0xFF;
constexpr int kMaxRefinements = 6;

// Which slots hold a value: bit k set when slot k does.
uint32_t MatchMask(const uint16_t slots[3], uint16_t v) {
  return (slots[0] == v ? 1u : 0u) | (slots[1] == v ? 2u : 0u) | (slots[2] == v ? 4u : 0u);
}

// The decoder's slot update.
void Shift(uint16_t slots[3], uint16_t v) {
  if (v == slots[0]) return;
  slots[2] = slots[1];
  slots[1] = slots[0];
  slots[0] = v;
}

// How the counted values are coded: the weight of every leaf (values coded
// as themselves, and each slot; a slot of weight 0 has no leaf).
struct Plan {
  std::vector<uint16_t> litValues;    // plain leaves
  std::vector<uint64_t> litWeights;
  std::array<uint64_t, 3> slotWeights{};
  uint64_t totalBits = std::numeric_limits<uint64_t>::max();
  bool scarce = false;                // escape 0 for all slots (see ChoosePlan)
};

}  // namespace

struct Huff {
  QelFile* output = nullptr;
  // Statistics: counts[value * 8 + mask], mask = the slots that held the
  // value when it was counted.
  std::vector<uint64_t> counts;
  std::vector<uint64_t> seenBits;
  std::vector<uint16_t> seen;
  uint16_t slots[3] = {0, 0, 0};
  // Codes, once started.
  bool started = false;
  bool error = false;
  std::vector<uint32_t> litCode;
  std::vector<uint8_t> litLength;
  std::array<uint32_t, 3> slotCode{};
  std::array<int, 3> slotLength{-1, -1, -1};
  std::vector<uint64_t> storedBits;  // values the tree's leaves store
  uint64_t treeBits = 0;
  uint64_t plannedBits = 0;
};

namespace {

// Bits the tree of a plan takes: header and escapes, one bit per node, the
// leaf values through the two byte trees, the end bit.
uint64_t TreeCost(const Plan& plan) {
  std::array<uint64_t, 256> low{};
  std::array<uint64_t, 256> high{};
  size_t leaves = 0;
  for (size_t i = 0; i < plan.litValues.size(); ++i) {
    if (plan.litWeights[i] == 0) continue;
    ++low[plan.litValues[i] & 0xFF];
    ++high[plan.litValues[i] >> 8];
    ++leaves;
  }
  uint64_t bits = 3 + 48 + 1;
  for (int k = 0; k < 3; ++k)
    if (plan.slotWeights[k] > 0) {
      ++leaves;
      bits += 16;  // the escape's bytes; usually cheaper, as escapes reuse leaf bytes
    }
  if (leaves == 0) return 1;
  bits += 2 * leaves - 1 + ByteTreeCost(low) + ByteTreeCost(high);
  return bits;
}

// Optimal lengths for a plan's leaves (plain leaves first, then slots).
std::vector<int> PlanLengths(const Plan& plan) {
  std::vector<uint64_t> weights;
  for (uint64_t w : plan.litWeights)
    if (w > 0) weights.push_back(w);
  for (uint64_t w : plan.slotWeights)
    if (w > 0) weights.push_back(w);
  return HuffmanLengths(weights, kHuffMaxCodeLength);
}

// No code: a value without a plain leaf, a slot without weight.
constexpr uint32_t kNoCode = std::numeric_limits<uint32_t>::max();

// The plan in which every counted value is coded as `chooser(value, the
// allowed slots that held it)` says: -1 as itself, else through that slot.
template <class Chooser>
Plan AssignValues(const Huff& h, uint32_t allowed, std::vector<uint64_t>& litScratch, Chooser chooser) {
  std::fill(litScratch.begin(), litScratch.end(), 0);
  std::array<uint64_t, 3> slotW{};
  for (uint16_t v : h.seen) {
    for (uint32_t m = 0; m < 8; ++m) {
      const uint64_t c = h.counts[v * 8u + m];
      if (c == 0) continue;
      const int choice = chooser(v, m & allowed);  // -1 plain, else slot
      if (choice < 0) {
        litScratch[v] += c;
      } else {
        slotW[choice] += c;
      }
    }
  }
  Plan p;
  p.slotWeights = slotW;
  for (uint16_t v : h.seen)
    if (litScratch[v] > 0) {
      p.litValues.push_back(v);
      p.litWeights.push_back(litScratch[v]);
    }
  return p;
}

// The bits a plan codes to with optimal lengths, its tree included. `litLen`
// (one per value, all kNoCode on entry) and `slotLen` receive the lengths.
uint64_t PlanBits(const Plan& plan, std::vector<uint32_t>& litLen, std::array<uint32_t, 3>& slotLen) {
  const std::vector<int> lengths = PlanLengths(plan);
  uint64_t bits = TreeCost(plan);
  size_t at = 0;
  for (size_t i = 0; i < plan.litValues.size(); ++i) {
    litLen[plan.litValues[i]] = static_cast<uint32_t>(lengths[at]);
    bits += plan.litWeights[i] * static_cast<uint64_t>(lengths[at]);
    ++at;
  }
  slotLen = {kNoCode, kNoCode, kNoCode};
  for (int k = 0; k < 3; ++k)
    if (plan.slotWeights[k] > 0) {
      slotLen[k] = static_cast<uint32_t>(lengths[at]);
      bits += plan.slotWeights[k] * static_cast<uint64_t>(lengths[at]);
      ++at;
    }
  return bits;
}

// Finds the best coding for the allowed slots: start by coding every value
// that a slot holds through that slot, then repeatedly rebuild the code and
// let every counted value take its shortest code, while the total shrinks.
Plan MakePlan(const Huff& h, uint32_t allowed, std::vector<uint64_t>& litScratch) {
  Plan plan;
  Plan current = AssignValues(h, allowed, litScratch, [](uint16_t, uint32_t m) { return m ? std::countr_zero(m) : -1; });
  for (int round = 0; round < kMaxRefinements; ++round) {
    std::vector<uint32_t> litLen(kValues, kNoCode);
    std::array<uint32_t, 3> slotLen{};
    const uint64_t bits = PlanBits(current, litLen, slotLen);
    if (bits >= plan.totalBits) break;
    plan = current;
    plan.totalBits = bits;
    current = AssignValues(h, allowed, litScratch, [&](uint16_t v, uint32_t m) {
      int best = -1;
      uint32_t bestLen = litLen[v];
      for (int k = 0; k < 3; ++k)
        if ((m >> k & 1u) && slotLen[k] <= bestLen && slotLen[k] != kNoCode) {
          if (slotLen[k] < bestLen || best < 0) {
            best = k;
            bestLen = slotLen[k];
          }
        }
      return best;
    });
  }
  return plan;
}

// Three distinct values that no plain leaf holds, preferring values whose
// bytes the byte trees already carry.
std::array<uint16_t, 3> ChooseEscapes(const std::vector<uint8_t>& isLeaf, const std::array<bool, 256>& lowUsed,
                                      const std::array<bool, 256>& highUsed) {
  std::array<uint16_t, 3> escapes{};
  int found = 0;
  for (int score = 0; score <= 2 && found < 3; ++score) {
    for (uint32_t v = 0; v < kValues && found < 3; ++v) {
      if (isLeaf[v]) continue;
      const int s = (lowUsed[v & 0xFF] ? 0 : 1) + (highUsed[v >> 8] ? 0 : 1);
      if (s != score) continue;
      bool taken = false;
      for (int i = 0; i < found; ++i) taken |= escapes[i] == v;
      if (!taken) escapes[found++] = static_cast<uint16_t>(v);
    }
  }
  return escapes;
}

// Counts bits on their way to the real output.
struct CountingBits {
  QelFile* file;
  uint64_t bits = 0;
  void PutBits(uint32_t value, int count) {
    QelFilePutBits(file, value, count);
    bits += static_cast<uint64_t>(count);
  }
};

// The best plan over every choice of slots. Escapes must be values no plain
// leaf holds; when fewer than three are free, only slot 0 may have a leaf,
// and 0 is the escape of all three (the plan is then marked scarce).
Plan ChoosePlan(Huff& h) {
  std::sort(h.seen.begin(), h.seen.end());
  std::vector<uint64_t> scratch(kValues, 0);
  Plan best;
  for (uint32_t mask = 0; mask < 8; ++mask) {
    Plan p = MakePlan(h, mask, scratch);
    if (p.totalBits < best.totalBits) best = std::move(p);
  }
  if (kValues - best.litValues.size() >= 3) return best;
  Plan a = MakePlan(h, 0, scratch);
  Plan b = MakePlan(h, 1, scratch);
  best = b.totalBits < a.totalBits ? std::move(b) : std::move(a);
  best.scarce = true;
  return best;
}

// The tree as written: its leaves with their weights, the escapes, and the
// code (canonical, or its mirror image, see MakeLayout).
struct Layout {
  struct Leaf {
    uint16_t stored;  // the value written for the leaf
    int slot;         // -1 for a plain leaf
    uint16_t value;   // the value of a plain leaf
  };
  std::vector<Leaf> leaves;
  std::vector<uint64_t> weights;
  std::array<uint16_t, 3> escapes{0, 0, 0};
  std::vector<int> lengths;
  CanonicalCode code;
};

Layout MakeLayout(const Plan& plan) {
  Layout layout;
  std::vector<uint8_t> isLeaf(kValues, 0);
  std::array<bool, 256> lowUsed{};
  std::array<bool, 256> highUsed{};
  for (size_t i = 0; i < plan.litValues.size(); ++i) {
    const uint16_t v = plan.litValues[i];
    isLeaf[v] = 1;
    lowUsed[v & 0xFF] = true;
    highUsed[v >> 8] = true;
    layout.leaves.push_back({v, -1, v});
    layout.weights.push_back(plan.litWeights[i]);
  }
  if (!plan.scarce) layout.escapes = ChooseEscapes(isLeaf, lowUsed, highUsed);
  // With escape 0, a lone leaf of value 0 would become slot 0: slot 0 then
  // gets a leaf of its own, read after it, so that it stays plain.
  const bool extraSlot0 = plan.scarce && isLeaf[0] && plan.slotWeights[0] == 0;
  for (int k = 0; k < 3; ++k)
    if (plan.slotWeights[k] > 0 || (k == 0 && extraSlot0)) {
      layout.leaves.push_back({layout.escapes[k], k, 0});
      layout.weights.push_back(plan.slotWeights[k]);
    }
  layout.lengths = HuffmanLengths(layout.weights, kHuffMaxCodeLength);
  layout.code = MakeCanonicalCode(layout.lengths);
  if (!plan.scarce) return layout;
  // Both leaves store 0: the earlier in preorder decodes as 0, the later is
  // slot 0. When the canonical order has them the other way round, use the
  // mirror image of the tree (every branch swapped): the same lengths, the
  // leaves met in the opposite order.
  int plain0 = -1;
  int slot0 = -1;
  for (size_t i = 0; i < layout.leaves.size(); ++i) {
    if (layout.leaves[i].slot < 0 && layout.leaves[i].value == 0) plain0 = static_cast<int>(i);
    if (layout.leaves[i].slot == 0) slot0 = static_cast<int>(i);
  }
  if (plain0 < 0 || slot0 < 0) return layout;
  auto& order = layout.code.order;
  const auto pos = [&](int i) { return std::find(order.begin(), order.end(), static_cast<uint32_t>(i)) - order.begin(); };
  if (pos(slot0) < pos(plain0)) {
    for (size_t i = 0; i < layout.leaves.size(); ++i) {
      const int length = layout.lengths[i];
      const uint32_t mask = length >= 32 ? 0xFFFFFFFFu : (1u << length) - 1;
      layout.code.codes[i] = ~layout.code.codes[i] & mask;
    }
    std::reverse(order.begin(), order.end());
  }
  return layout;
}

void FillCodeTables(Huff& h, const Layout& layout) {
  for (size_t i = 0; i < layout.leaves.size(); ++i) {
    const Layout::Leaf& leaf = layout.leaves[i];
    if (leaf.slot < 0) {
      h.litCode[leaf.value] = layout.code.codes[i];
      h.litLength[leaf.value] = static_cast<uint8_t>(layout.lengths[i]);
    } else {
      h.slotCode[leaf.slot] = layout.code.codes[i];
      h.slotLength[leaf.slot] = layout.lengths[i];
    }
    h.plannedBits += layout.weights[i] * static_cast<uint64_t>(layout.lengths[i]);
    // The decoder keeps 0 in place of a slot leaf's value.
    const uint16_t kept = leaf.slot < 0 ? leaf.value : 0;
    h.storedBits[kept >> 6] |= uint64_t{1} << (kept & 63);
  }
}

// The big tree: present, both byte trees (always written, so a reader never
// depends on what an absent one leaves behind), the escapes, the nodes in
// preorder with each leaf's value through the byte trees, the end bit.
void WriteTree(CountingBits& out, const Layout& layout) {
  std::array<uint64_t, 256> low{};
  std::array<uint64_t, 256> high{};
  for (const Layout::Leaf& leaf : layout.leaves) {
    ++low[leaf.stored & 0xFF];
    ++high[leaf.stored >> 8];
  }
  const ByteTreeWriter lowTree(low);
  const ByteTreeWriter highTree(high);
  out.PutBits(1, 1);
  out.PutBits(1, 1);
  lowTree.Write(out);
  out.PutBits(1, 1);
  highTree.Write(out);
  for (uint16_t e : layout.escapes) out.PutBits(e, 16);
  WritePreorder(out, layout.code, layout.lengths, [&](uint32_t i) {
    out.PutBits(0, 1);
    lowTree.Encode(out, static_cast<uint8_t>(layout.leaves[i].stored & 0xFF));
    highTree.Encode(out, static_cast<uint8_t>(layout.leaves[i].stored >> 8));
  });
  out.PutBits(0, 1);
}

}  // namespace

Huff* HuffOpen(int flags) {
  if (flags != 0) return nullptr;
  Huff* h = new (std::nothrow) Huff;
  if (!h) return nullptr;
  try {
    h->counts.assign(kValues * 8u, 0);
    h->seenBits.assign(kValues / 64, 0);
  } catch (const std::bad_alloc&) {
    delete h;
    return nullptr;
  }
  return h;
}

void HuffClose(Huff* h) { delete h; }

void HuffInitStats(Huff* h) {
  std::fill(h->counts.begin(), h->counts.end(), 0);
  std::fill(h->seenBits.begin(), h->seenBits.end(), 0);
  h->seen.clear();
  h->started = false;
  h->error = false;
  HuffInitLasts(h);
}

void HuffAddStat(Huff* h, uint16_t v) {
  uint64_t& word = h->seenBits[v >> 6];
  const uint64_t bit = uint64_t{1} << (v & 63);
  if (!(word & bit)) {
    word |= bit;
    h->seen.push_back(v);
  }
  ++h->counts[v * 8u + MatchMask(h->slots, v)];
  Shift(h->slots, v);
}

void HuffInitLasts(Huff* h) { h->slots[0] = h->slots[1] = h->slots[2] = 0; }

void HuffSetOutput(Huff* h, QelFile* output) { h->output = output; }

int32_t HuffStartEncode(Huff* h) {
  if (!h->output) return -1;
  HuffInitLasts(h);
  h->started = true;
  h->error = false;
  h->slotLength = {-1, -1, -1};
  h->treeBits = 0;
  h->plannedBits = 0;
  try {
    h->litCode.assign(kValues, 0);
    h->litLength.assign(kValues, kNoLeaf);
    h->storedBits.assign(kValues / 64, 0);
    CountingBits out{h->output};
    if (h->seen.empty()) {
      out.PutBits(0, 1);
      h->treeBits = out.bits;
      return 12;
    }
    const Layout layout = MakeLayout(ChoosePlan(*h));
    FillCodeTables(*h, layout);
    WriteTree(out, layout);
    h->treeBits = out.bits;
    const uint64_t nodes = 2 * layout.leaves.size() - 1;
    return static_cast<int32_t>(4 * nodes + 12);
  } catch (const std::bad_alloc&) {
    h->started = false;
    return -1;
  }
}

bool HuffEncode(Huff* h, uint16_t v) {
  int length = h->started && h->litLength[v] != kNoLeaf ? h->litLength[v] : -1;
  uint32_t code = length >= 0 ? h->litCode[v] : 0;
  if (h->started) {
    for (int k = 0; k < 3; ++k)
      if (h->slots[k] == v && h->slotLength[k] >= 0 && (length < 0 || h->slotLength[k] < length)) {
        length = h->slotLength[k];
        code = h->slotCode[k];
      }
  }
  if (length < 0) {
    h->error = true;
    return false;
  }
  QelFilePutBits(h->output, code, length);
  Shift(h->slots, v);
  return true;
}

bool HuffEncodeError(const Huff* h) { return h->error; }

uint64_t HuffTreeBits(const Huff* h) { return h->treeBits; }

uint64_t HuffPlannedCodeBits(const Huff* h) { return h->plannedBits; }

bool HuffTreesLeaveMarker(const Huff* const* trees, int count) {
  for (uint32_t word = 0; word < kValues / 64; ++word) {
    uint64_t all = 0;
    for (int t = 0; t < count; ++t)
      if (trees[t]->started && !trees[t]->storedBits.empty()) all |= trees[t]->storedBits[word];
    if (all != ~uint64_t{0}) return true;
  }
  return false;
}

}  // namespace qel
