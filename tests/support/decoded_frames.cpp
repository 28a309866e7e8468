/*
 * Decodes every record of a Zanther file into per-record copies of the output pixels and palettes.
 * DecodeAllFrames opens the file only to count records, then DecodeInPlayOrder reopens it and
 * decodes in order.
 */
#include "tests/support/decoded_frames.h"

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"

namespace zthtest {

bool DecodeAllFrames(const std::string& path, DecodedFrames& d) {
  uint32_t records = 0;
  {
    const ZanthHandle z(ZanthOpen(path.c_str(), kZanthForceNoYMode));
    if (!z) return false;
    // Bit 0 of the header flags adds one record to the frame count.
    records = z->header.frameCount + (z->header.headerFlags & 1);
  }
  return DecodeInPlayOrder(path, records, d);
}

bool DecodeInPlayOrder(const std::string& path, uint32_t records, DecodedFrames& d) {
  const ZanthHandle opened(ZanthOpen(path.c_str(), kZanthForceNoYMode | kZanthOpenNeverSkip));
  Zanth* z = opened.get();
  if (!z) return false;
  d.width = z->header.width;
  d.height = z->header.height;
  d.frameCount = z->header.frameCount;
  d.flags = z->header.headerFlags;
  std::vector<uint8_t> buffer(size_t(d.width) * d.height, 0);
  ZanthSetOutput(z, 0, 0, d.width, d.height, buffer.data(), 0);
  for (uint32_t i = 0; i < records; ++i) {
    ZanthDecodeFrame(z);
    d.pixels.push_back(buffer);
    d.palettes.emplace_back(&z->palette[0][0], &z->palette[0][0] + 768);
    // The record that met a read error is still kept before stopping, so the vectors hold at most
    // records entries.
    if (z->readError) break;
    ZanthAdvance(z);
  }
  return true;
}

}  // namespace zthtest
