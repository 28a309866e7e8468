#include "tests/support/decoded_frames.h"

#include "decoder/zanth.h"

namespace zthtest {

bool DecodeAllFrames(const std::string& path, DecodedFrames& d) {
  Zanth* z = ZanthOpen(path.c_str(), kZanthForceNoYMode);
  if (!z) return false;
  const uint32_t records = z->header.frameCount + (z->header.headerFlags & 1);
  ZanthClose(z);
  return DecodeInPlayOrder(path, records, d);
}

bool DecodeInPlayOrder(const std::string& path, uint32_t records, DecodedFrames& d) {
  Zanth* z = ZanthOpen(path.c_str(), kZanthForceNoYMode | kZanthOpenNeverSkip);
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
    if (z->readError) break;
    ZanthAdvance(z);
  }
  ZanthClose(z);
  return true;
}

}  // namespace zthtest
