#pragma once
// The four copy rules between 8-bit pictures, on whole rows.
//
//   plain        dst = src
//   transparent  dst = src where src != key
//   mask         dst = src where mask != key
//   merge        dst = src where src != key, else the background pixel
//
// Rows are given by their first byte and the step to the next row (negative
// for bottom-up pictures); the caller has clipped the rectangle, and source
// and destination do not overlap. The decoder library's row primitives do
// the work.

#include <cstddef>
#include <cstdint>
#include "decoder/row_ops.h"

namespace zanth {

enum class CopyRule { kPlain, kTransparent, kMask, kMerge };

struct CopySource {
  const uint8_t* pixels;          // first pixel of the rectangle
  ptrdiff_t step;                 // bytes to the next row
  const uint8_t* other = nullptr; // mask or background, same layout as pixels
};

inline void CopyRect(CopyRule rule, const CopySource& src, uint8_t* dst, ptrdiff_t dstStep, uint32_t w, uint32_t h,
                     uint8_t key) {
  const ptrdiff_t dstSkip = dstStep - ptrdiff_t(w), srcSkip = src.step - ptrdiff_t(w);
  switch (rule) {
    case CopyRule::kPlain: ZanthCopyRect(dst, dstSkip, src.pixels, srcSkip, w, h); break;
    case CopyRule::kTransparent: ZanthCopyKeyed(dst, dstSkip, src.pixels, srcSkip, w, h, key); break;
    case CopyRule::kMask: ZanthCopyMasked(dst, dstSkip, src.pixels, srcSkip, w, h, key, src.other); break;
    case CopyRule::kMerge: ZanthCopyKeyedOver(dst, dstSkip, src.pixels, srcSkip, w, h, key, src.other); break;
  }
}

}  // namespace zanth
