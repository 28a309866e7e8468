#include "platform/pixel_convert.h"

namespace platform {

void ConvertIndexedRect(const uint8_t* src, ptrdiff_t srcPitch, uint32_t* dst, size_t dstPitchPixels, uint32_t w,
                        uint32_t h, const uint32_t palette[256]) {
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
    uint32_t* d = dst + y * dstPitchPixels;
    uint32_t x = 0;
    // Four lookups per step keep four independent loads in flight; the
    // table stays in the first-level cache.
    for (; x + 4 <= w; x += 4) {
      const uint32_t a = palette[s[x]], b = palette[s[x + 1]];
      const uint32_t c = palette[s[x + 2]], e = palette[s[x + 3]];
      d[x] = a;
      d[x + 1] = b;
      d[x + 2] = c;
      d[x + 3] = e;
    }
    for (; x < w; ++x) d[x] = palette[s[x]];
  }
}

}  // namespace platform
