/*
 * Walks a record from the front. It first takes an optional palette chunk, whose first byte gives
 * its length in 4-byte units. Then, for each set type bit 1 to 7, it takes a sound chunk led by a
 * little-endian 32-bit length that counts itself. Whatever remains is video data.
 */
#include "decoder/frame_record.h"

namespace zanth {

bool LocateChunks(const uint8_t* record, size_t size, uint8_t type, FrameChunks* out) {
  *out = FrameChunks{};
  size_t pos = 0;
  if (type & 1) {
    if (size < 1) return false;
    const size_t length = size_t{record[0]} * 4;
    if (length == 0 || length > size) return false;
    out->palette = record + 1;
    out->paletteSize = length - 1;
    pos = length;
  }
  for (int i = 0; i < 7; ++i) {
    if (!(type & (2u << i))) continue;
    if (size - pos < 4) return false;
    const uint8_t* p = record + pos;
    const uint32_t length = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    if (length < 4 || length > size - pos) return false;
    out->sound[i] = p;
    out->soundSize[i] = length;
    pos += length;
  }
  out->video = record + pos;
  out->videoSize = size - pos;
  return true;
}

}  // namespace zanth
