/*
 * Reads the old palette from one copy and builds the new one in another, writing back only after
 * entry 255 is complete, so a failed chunk leaves the palette untouched.
 */
#include "decoder/palette_chunk.h"

#include <cstring>

namespace zanth {

PaletteStatus ApplyPaletteChunk(const uint8_t* opcodes, size_t size, uint8_t palette[256][3]) {
  uint8_t previous[256][3];
  uint8_t next[256][3];
  std::memcpy(previous, palette, sizeof previous);
  std::memcpy(next, palette, sizeof next);
  size_t pos = 0;
  uint32_t i = 0;
  // Every opcode advances i, and runs are clamped, so the loop ends with i exactly 256.
  while (i < 256) {
    if (pos >= size) return PaletteStatus::kTruncated;
    const uint32_t b = opcodes[pos++];
    if (b & 0x80) {
      const uint32_t n = (b & 0x7F) + 1;
      i += n < 256 - i ? n : 256 - i;  // the entries already hold the previous palette
    } else if (b & 0x40) {
      if (pos >= size) return PaletteStatus::kTruncated;
      const uint32_t source = opcodes[pos++];
      uint32_t n = (b & 0x3F) + 1;
      if (n > 256 - i) n = 256 - i;
      // Source entries past 255 are not copied. For example, source 250 with n 10 copies 6
      // entries, and the last 4 keep their previous values because next started as a copy.
      const uint32_t copied = n < 256 - source ? n : 256 - source;
      std::memcpy(next[i], previous[source], copied * 3);
      i += n;
    } else {
      if (pos + 2 > size) return PaletteStatus::kTruncated;
      const uint32_t g = opcodes[pos++];
      const uint32_t bl = opcodes[pos++];
      if (g > 63 || bl > 63) return PaletteStatus::kCorrupt;  // red is below 64 by the opcode
      // Here b is below 64, so the opcode byte is itself the red component.
      next[i][0] = ExpandComponent(b);
      next[i][1] = ExpandComponent(g);
      next[i][2] = ExpandComponent(bl);
      ++i;
    }
  }
  std::memcpy(palette, next, sizeof next);
  return PaletteStatus::kOk;
}

}  // namespace zanth
