#include "compressor/bit_model.h"

#include <algorithm>
#include <cmath>

#include "compressor/runs.h"

namespace zanthc {

namespace {

// A value the trees do not hold yet adds a leaf and a node (four bytes each
// in the tree block) besides its code.
constexpr float kNewLeafBits = 64;

uint16_t RowValue(const uint8_t* row, int half) {
  return half == 0 ? static_cast<uint16_t>(row[2] | row[3] << 8) : static_cast<uint16_t>(row[0] | row[1] << 8);
}

}  // namespace

BitModel::BitModel() {
  for (auto& c : counts_) c.assign(65536, 0);
  std::fill(std::begin(solidStart_), std::end(solidStart_), 16.0f);
}

void BitModel::CountFrame(const uint32_t* words, const uint8_t* blocks, uint32_t count) {
  for (const Run& run : FormRuns(words, count)) {
    uint32_t block = run.first, left = run.length;
    while (left) {
      const Piece piece = NextPiece(left);
      ++counts_[kType][run.kind | piece.index << 2 | (run.kind == 3 ? run.colour << 8 : 0)];
      for (uint32_t b = block; b < block + piece.length; ++b) {
        if (run.kind == 1) {
          for (int r = 0; r < 4; ++r)
            for (int half = 0; half < 2; ++half) ++counts_[kFull][RowValue(blocks + size_t{b} * 16 + 4 * r, half)];
        } else if (run.kind == 0) {
          ++counts_[kPair][words[b] >> 16];
          ++counts_[kPattern][words[b] & 0xFFFF];
        }
      }
      block += piece.length;
      left -= piece.length;
    }
  }
}

void BitModel::Train() {
  for (int t = 0; t < 4; ++t) {
    uint64_t total = 0;
    for (uint32_t c : counts_[t]) total += c;
    bits_[t].assign(65536, 0);
    // A value not counted is coded as if it were as rare as one count in the
    // whole pass, plus the tree entry it brings.
    const double rare = std::log2(double(total) + 2);
    unseen_[t] = static_cast<float>(rare + kNewLeafBits);
    for (size_t v = 0; v < 65536; ++v)
      bits_[t][v] = counts_[t][v] ? static_cast<float>(std::max(1.0, std::log2(double(total) / counts_[t][v])))
                                  : unseen_[t];
  }
  // The piece that starts a run: the mean code length of the pieces of that
  // kind (for solid runs, of that colour).
  double kindBits[4] = {}, kindCount[4] = {};
  std::vector<double> colourBits(256, 0), colourCount(256, 0);
  for (uint32_t v = 0; v < 65536; ++v) {
    const uint32_t c = counts_[kType][v];
    if (!c) continue;
    const int kind = v & 3;
    kindBits[kind] += double(c) * bits_[kType][v];
    kindCount[kind] += c;
    if (kind == 3) {
      colourBits[v >> 8] += double(c) * bits_[kType][v];
      colourCount[v >> 8] += c;
    }
  }
  const float unseenKind = unseen_[kType];
  for (int k = 0; k < 3; ++k)
    runStart_[k] = kindCount[k] ? static_cast<float>(kindBits[k] / kindCount[k]) : unseenKind;
  for (int c = 0; c < 256; ++c)
    solidStart_[c] = colourCount[c] ? static_cast<float>(colourBits[c] / colourCount[c]) : unseenKind;
  trained_ = true;
  for (auto& c : counts_) std::fill(c.begin(), c.end(), 0);
}

float BitModel::TwoColourBits(uint32_t descriptor) const {
  if (!trained_) return 32;
  return bits_[kPair][descriptor >> 16] + bits_[kPattern][descriptor & 0xFFFF];
}

float BitModel::FullBits(const uint8_t* block) const {
  if (!trained_) return 128;
  float bits = 0;
  for (int r = 0; r < 4; ++r)
    for (int half = 0; half < 2; ++half) bits += bits_[kFull][RowValue(block + 4 * r, half)];
  return bits;
}

}  // namespace zanthc
