#pragma once
// The four copy rules between 8-bit pictures, on whole rows.
//
//   plain        dst = src
//   transparent  dst = src where src != key
//   mask         dst = src where mask != key
//   merge        dst = src where src != key, else the background pixel
//
// Rows are given by their first byte and the step to the next row (negative
// for bottom-up pictures); the caller has clipped the rectangle.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zanth {

enum class CopyRule { kPlain, kTransparent, kMask, kMerge };

struct CopySource {
  const uint8_t* pixels;          // first pixel of the rectangle
  ptrdiff_t step;                 // bytes to the next row
  const uint8_t* other = nullptr; // mask or background, same layout as pixels
};

inline void CopyRect(CopyRule rule, const CopySource& src, uint8_t* dst, ptrdiff_t dstStep, uint32_t w, uint32_t h,
                     uint8_t key) {
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = src.pixels + ptrdiff_t(y) * src.step;
    const uint8_t* o = src.other ? src.other + ptrdiff_t(y) * src.step : nullptr;
    uint8_t* d = dst + ptrdiff_t(y) * dstStep;
    switch (rule) {
      case CopyRule::kPlain:
        std::memmove(d, s, w);
        break;
      case CopyRule::kTransparent:
        for (uint32_t x = 0; x < w; ++x)
          if (s[x] != key) d[x] = s[x];
        break;
      case CopyRule::kMask:
        for (uint32_t x = 0; x < w; ++x)
          if (o[x] != key) d[x] = s[x];
        break;
      case CopyRule::kMerge:
        for (uint32_t x = 0; x < w; ++x) d[x] = s[x] != key ? s[x] : o[x];
        break;
    }
  }
}

}  // namespace zanth
