#pragma once
// Huffman encoders of 16-bit values for the four video trees of a Zanther
// file, with the decoder's three recent-value slots.
//
// Use: HuffOpen; HuffInitStats; in the first pass HuffAddStat for every value
// in coding order, with HuffInitLasts wherever the decoder resets its slots
// (at the start of every frame); HuffSetOutput; HuffStartEncode writes the
// tree; then, in the second pass, HuffEncode for exactly the same values in the
// same order, with HuffInitLasts at the same places.
//
// The statistics follow the slots as the decoder updates them (a value that
// differs from slot 0 shifts slot 1 to 2, slot 0 to 1 and takes slot 0), so
// the encoder knows for every value which slots hold it. HuffStartEncode
// chooses which slots get a leaf and, for every counted value, whether it is
// coded as itself or through a slot, so that the codes plus the tree are as
// short as it can make them; codes are optimal Huffman codes for the chosen
// coding, at most kHuffMaxCodeLength bits long. HuffEncode then writes the
// shortest code that decodes to the value in the decoder's current state.
//
// Escape values are values that no plain leaf holds, so no leaf is turned into
// a slot by accident; when fewer than three such values are free, 0 serves as
// the escape of slot 0 (a leaf of value 0 read before the slot leaf still
// decodes as 0).

#include <cstdint>
#include <memory>

#include "qelutil/qel_file.h"

namespace qel {

inline constexpr int kHuffMaxCodeLength = 32;

struct Huff;

// A new encoder; `flags` must be 0 (16-bit values). Nothing when out of memory.
Huff* HuffOpen(int flags);
void HuffClose(Huff* huff);

// Clears the statistics and the slots.
void HuffInitStats(Huff* huff);

// Counts one value in coding order.
void HuffAddStat(Huff* huff, uint16_t value);

// Sets the three slots to 0, as the decoder does at the start of each frame.
void HuffInitLasts(Huff* huff);

// The file the tree and the codes are written to (bit-level, at its current
// position). The encoder does not own it.
void HuffSetOutput(Huff* huff, QelFile* output);

// Builds the tree from the statistics, writes it to the output and returns
// the tree's size field for the file header: 4 bytes per node plus 12 (12 for
// an absent tree, written when nothing was counted). -1 when no tree can be
// made (no output set, or out of memory); nothing is written then. Resets the
// slots for encoding.
int32_t HuffStartEncode(Huff* huff);

// Writes the code of the next value. False when the value cannot be coded in
// the decoder's present state (it was not counted in this position); the
// encoder's error flag is then set and nothing is written.
bool HuffEncode(Huff* huff, uint16_t value);

// True once HuffEncode failed.
bool HuffEncodeError(const Huff* huff);

// The bits HuffStartEncode wrote for the tree, and the code bits the counted
// values will take (for reports and tests).
uint64_t HuffTreeBits(const Huff* huff);
uint64_t HuffPlannedCodeBits(const Huff* huff);

// A file's trees must leave at least one 16-bit value that no leaf of any of
// them stores (slot leaves store 0): the decoder needs one for its node
// marker. False when the started trees together store all 65536 values; the
// file cannot be read then and must be refused like an over-complex one.
bool HuffTreesLeaveMarker(const Huff* const* trees, int count);

struct HuffCloser {
  void operator()(Huff* huff) const { HuffClose(huff); }
};
using HuffPtr = std::unique_ptr<Huff, HuffCloser>;

}  // namespace qel
