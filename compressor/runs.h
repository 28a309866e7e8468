#pragma once
// Block words become runs of one kind, runs become pieces the run-length
// table can say, and pieces become the symbols of the four video trees. The
// first pass counts the symbols and keeps the pieces in the run stream (a
// temporary file); the second pass reads the pieces back and writes the codes.

#include <cstdint>
#include <vector>

#include "qelutil/huffman.h"
#include "qelutil/qel_file.h"

namespace zanthc {

// The length and run-length index of the first piece of a run with `left`
// blocks: the largest of 2048, 1024, 512, 256, 128 that fits, else 59 when
// at least 59 are left, else all of them.
struct Piece {
  uint32_t length;
  uint8_t index;
};
Piece NextPiece(uint32_t left);
// The number of pieces of a run of `length` blocks.
uint32_t PieceCount(uint32_t length);

// A run of blocks of one kind (kind as the block-type value: 0 two-colour,
// 1 full, 2 skip, 3 solid).
struct Run {
  uint32_t first;
  uint32_t length;
  uint8_t kind;
  uint8_t colour;  // solid runs
};
// Forms the runs of a frame's block words in the fixed order: at each point
// the longest run of full blocks, then of solid blocks of one colour, then of
// skip blocks, then of two-colour blocks; repeated until every block is taken.
std::vector<Run> FormRuns(const uint32_t* words, uint32_t count);

// The four encoders, in the order of the trees in the file.
enum TreeIndex { kPatternTree = 0, kPairTree = 1, kFullTree = 2, kTypeTree = 3 };
struct Encoders {
  qel::HuffPtr tree[4];
  bool Open();
};

// First pass: counts the symbols of a frame and appends its pieces to the
// run stream. `blocks` are the frame's pixels in block order (for full blocks).
void CountFrameSymbols(const uint32_t* words, const uint8_t* blocks, uint32_t count, Encoders& encoders,
                       qel::QelFile* runStream);

// Second pass: rebuilds a frame's block words from the run stream. False when
// the stream ends early or holds a record that cannot be.
bool ReadFrameWords(qel::QelFile* runStream, uint32_t count, uint32_t* words);

// Second pass: writes the codes of a frame. False when a value could not be
// coded (it was not counted in the first pass).
bool EncodeFrameSymbols(const uint32_t* words, const uint8_t* blocks, uint32_t count, Encoders& encoders);

// Resets the recent-value slots of the four encoders (end of every frame).
void ResetSlots(Encoders& encoders);

}  // namespace zanthc
