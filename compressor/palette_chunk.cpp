/*
 * Builds a palette chunk in one walk over the 256 entries. Each step first emits a keep run of
 * entries equal to the held palette. It then emits either a copy run from the longest matching
 * stretch found anywhere in the held palette, or one new colour.
 */
#include "compressor/palette_chunk.h"

#include <cstring>

namespace zanthc {

namespace {

bool Same(const uint8_t* a, int i, const uint8_t* b, int j) { return std::memcmp(a + 3 * i, b + 3 * j, 3) == 0; }

}  // namespace

bool EncodePaletteChunk(const uint8_t* last, const uint8_t* now, bool allowRuns, std::vector<uint8_t>& chunk) {
  // Byte 0 is reserved for the length, which is filled in once the padding is known.
  chunk.assign(1, 0);
  int i = 0;
  while (i < 256) {
    int e = i;
    if (allowRuns)
      while (e < 256 && Same(now, e, last, e)) ++e;
    if (e - i == 256) {
      chunk.clear();
      return false;
    }
    // A keep opcode covers 1 to 128 entries as 0x80 | (length - 1), with 0xFF being a full 128. A
    // run of 300 becomes 0xFF, 0xFF, then 0xAB for the remaining 44.
    while (e - i > 128) {
      chunk.push_back(0xFF);
      i += 128;
    }
    if (e > i) {
      chunk.push_back(static_cast<uint8_t>(0x80 | (e - i - 1)));
      i = e;
    }
    if (i >= 256) break;

    int found = 0, source = 0;
    if (allowRuns) {
      int s = 0;
      while (s < 256) {
        if (!Same(last, s, now, i)) {
          ++s;
          continue;
        }
        int length = 0;
        while (s + length < 256 && i + length < 256 && Same(last, s + length, now, i + length)) ++length;
        // Only a strictly longer stretch replaces the best, so on ties the lowest source wins.
        if (length > found) {
          found = length;
          source = s;
        }
        s += length + 1;
      }
    }
    if (found) {
      // A copy opcode covers 1 to 64 entries from a source index. Longer copies are split into
      // 64-entry pieces, which advance source and target together.
      while (found > 64) {
        chunk.push_back(0x7F);
        chunk.push_back(static_cast<uint8_t>(source));
        i += 64;
        source += 64;
        found -= 64;
      }
      chunk.push_back(static_cast<uint8_t>(0x40 | (found - 1)));
      chunk.push_back(static_cast<uint8_t>(source));
      i += found;
    } else {
      // New colours keep only the top 6 bits of each 8-bit component.
      chunk.push_back(now[3 * i] >> 2);
      chunk.push_back(now[3 * i + 1] >> 2);
      chunk.push_back(now[3 * i + 2] >> 2);
      ++i;
    }
  }
  while (chunk.size() % 4) chunk.push_back(0);
  // The length is in 4-byte units and includes the length byte itself: 10 bytes are padded to 12,
  // and 3 is stored.
  chunk[0] = static_cast<uint8_t>(chunk.size() / 4);
  return true;
}

}  // namespace zanthc
