/*
 * NextPiece cuts a run into lengths the run-length index can say, FormRuns cuts a frame's block
 * words into runs, and both passes walk the same runs and pieces. CountFrameSymbols counts each
 * piece's symbols per tree and writes the piece to the run stream: a type byte, a colour byte for
 * solid runs, and the 32-bit words of two-colour blocks. ReadFrameWords turns those records back
 * into words for EncodeFrameSymbols. Full-block pixels are not in the stream, so the second pass
 * is given them again. Both passes end every frame with ResetSlots, so the recent-value state
 * matches.
 */
#include "compressor/runs.h"

namespace zanthc {

Piece NextPiece(uint32_t left) {
  static const uint32_t kLong[5] = {2048, 1024, 512, 256, 128};
  for (int i = 0; i < 5; ++i)
    if (left >= kLong[i]) return {kLong[i], static_cast<uint8_t>(63 - i)};
  if (left >= 59) return {59, 58};
  return {left, static_cast<uint8_t>(left - 1)};
}

uint32_t PieceCount(uint32_t length) {
  uint32_t pieces = 0;
  while (length) {
    length -= NextPiece(length).length;
    ++pieces;
  }
  return pieces;
}

namespace {

// The low half decides the kind: 0 is full, 0x8000-0x80FF is solid with the colour in the low
// byte, 0x8100 is skip, and any other value with bit 15 clear is two-colour.
bool IsFull(uint32_t w) { return (w & 0xFFFF) == 0; }
bool IsSolid(uint32_t w) { return (w & 0xFFFF) >= 0x8000 && (w & 0xFFFF) <= 0x80FF; }
bool IsSkip(uint32_t w) { return (w & 0xFFFF) == 0x8100; }
bool IsTwoColour(uint32_t w) { return (w & 0xFFFF) != 0 && (w & 0x8000) == 0; }

uint16_t TypeValue(const Run& run, uint8_t index) {
  // Kind sits in bits 0-1, the piece index (at most 63) in bits 2-7, and the solid colour in bits
  // 8-15; the run stream keeps only the low byte.
  return static_cast<uint16_t>(run.kind | index << 2 | (run.kind == 3 ? run.colour << 8 : 0));
}

// The two 16-bit values of each row of a full block: pixels 2 and 3 first.
template <typename Sink>
void FullBlockValues(const uint8_t* block, Sink sink) {
  for (int r = 0; r < 4; ++r) {
    const uint8_t* row = block + 4 * r;
    sink(static_cast<uint16_t>(row[2] | row[3] << 8));
    sink(static_cast<uint16_t>(row[0] | row[1] << 8));
  }
}

}  // namespace

std::vector<Run> FormRuns(const uint32_t* words, uint32_t count) {
  std::vector<Run> runs;
  uint32_t i = 0;
  // One turn takes at most one run each of full, solid, skip and two-colour blocks, in that order:
  // full, full, skip, two gives (0,2,full), (2,1,skip), (3,1,two).
  while (i < count) {
    const uint32_t start = i;
    uint32_t e = i;
    while (e < count && IsFull(words[e])) ++e;
    if (e > i) runs.push_back({i, e - i, 1, 0});
    i = e;
    if (i < count && IsSolid(words[i])) {
      while (e < count && words[e] == words[i]) ++e;
      runs.push_back({i, e - i, 3, static_cast<uint8_t>(words[i] & 0xFF)});
      i = e;
    }
    while (e < count && IsSkip(words[e])) ++e;
    if (e > i) runs.push_back({i, e - i, 2, 0});
    i = e;
    while (e < count && IsTwoColour(words[e])) ++e;
    if (e > i) runs.push_back({i, e - i, 0, 0});
    if (e == start) {
      // A word of no kind (low half above 0x8100) cannot come from the
      // classification; it is coded as a full block rather than looped on.
      runs.push_back({i, 1, 1, 0});
      ++e;
    }
    i = e;
  }
  return runs;
}

bool Encoders::Open() {
  for (auto& t : tree) {
    t.reset(qel::HuffOpen(0));
    if (!t) return false;
    qel::HuffInitStats(t.get());
  }
  return true;
}

void ResetSlots(Encoders& encoders) {
  for (auto& t : encoders.tree) qel::HuffInitLasts(t.get());
}

void CountFrameSymbols(const uint32_t* words, const uint8_t* blocks, uint32_t count, Encoders& enc,
                       qel::QelFile* runStream) {
  for (const Run& run : FormRuns(words, count)) {
    uint32_t block = run.first, left = run.length;
    while (left) {
      const Piece piece = NextPiece(left);
      const uint16_t type = TypeValue(run, piece.index);
      qel::HuffAddStat(enc.tree[kTypeTree].get(), type);
      qel::QelFilePut8(runStream, static_cast<uint8_t>(type));
      if (run.kind == 3) qel::QelFilePut8(runStream, run.colour);
      for (uint32_t b = block; b < block + piece.length; ++b) {
        if (run.kind == 1) {
          FullBlockValues(blocks + size_t{b} * 16,
                          [&](uint16_t v) { qel::HuffAddStat(enc.tree[kFullTree].get(), v); });
        } else if (run.kind == 0) {
          // The high half (the two colours) goes to the pair tree and the low half (the pattern)
          // to the pattern tree.
          qel::HuffAddStat(enc.tree[kPairTree].get(), static_cast<uint16_t>(words[b] >> 16));
          qel::HuffAddStat(enc.tree[kPatternTree].get(), static_cast<uint16_t>(words[b]));
          qel::QelFilePut32(runStream, words[b]);
        }
      }
      block += piece.length;
      left -= piece.length;
    }
  }
  ResetSlots(enc);
}

bool ReadFrameWords(qel::QelFile* runStream, uint32_t count, uint32_t* words) {
  // This reverses NextPiece's table: index 59 is 128 and index 63 is 2048, and record >> 2 is
  // never above 63.
  static const uint32_t kLong[5] = {128, 256, 512, 1024, 2048};
  uint32_t filled = 0;
  while (filled < count) {
    if (qel::QelFileAtEnd(runStream)) return false;
    const uint8_t record = qel::QelFileGet8(runStream);
    const uint8_t index = record >> 2;
    uint32_t n = index < 59 ? index + 1u : kLong[index - 59];
    // A piece longer than the blocks still to fill means the stream does not match count.
    if (n > count - filled) return false;
    switch (record & 3) {
      case 0:
        for (uint32_t k = 0; k < n; ++k) words[filled + k] = qel::QelFileGet32(runStream);
        break;
      case 1:
        for (uint32_t k = 0; k < n; ++k) words[filled + k] = 0;
        break;
      case 2:
        for (uint32_t k = 0; k < n; ++k) words[filled + k] = 0x8100;
        break;
      case 3: {
        const uint8_t colour = qel::QelFileGet8(runStream);
        // Rebuilds kWordSolid plus the colour.
        for (uint32_t k = 0; k < n; ++k) words[filled + k] = 0x8000u + colour;
        break;
      }
    }
    filled += n;
  }
  return true;
}

bool EncodeFrameSymbols(const uint32_t* words, const uint8_t* blocks, uint32_t count, Encoders& enc) {
  bool ok = true;
  for (const Run& run : FormRuns(words, count)) {
    uint32_t block = run.first, left = run.length;
    while (left) {
      const Piece piece = NextPiece(left);
      // Failures are gathered while coding goes on, so ResetSlots still runs.
      ok &= qel::HuffEncode(enc.tree[kTypeTree].get(), TypeValue(run, piece.index));
      for (uint32_t b = block; b < block + piece.length; ++b) {
        if (run.kind == 1) {
          FullBlockValues(blocks + size_t{b} * 16,
                          [&](uint16_t v) { ok &= qel::HuffEncode(enc.tree[kFullTree].get(), v); });
        } else if (run.kind == 0) {
          ok &= qel::HuffEncode(enc.tree[kPairTree].get(), static_cast<uint16_t>(words[b] >> 16));
          ok &= qel::HuffEncode(enc.tree[kPatternTree].get(), static_cast<uint16_t>(words[b]));
        }
      }
      block += piece.length;
      left -= piece.length;
    }
  }
  ResetSlots(enc);
  return ok;
}

}  // namespace zanthc
