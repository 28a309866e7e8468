/*
 * Caps a picture's size before any allocation: a non-positive side is corrupt, and a side over
 * kMaxDimension or a 64-bit pixel product over kMaxPixels is out of memory.
 */
#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {

ReadStatus CheckDimensions(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return ReadStatus::Corrupt("the picture has no pixels");
  if (width > kMaxDimension || height > kMaxDimension ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    return ReadStatus::OutOfMemory("the picture is too large (" + std::to_string(width) + " x " +
                                   std::to_string(height) + ")");
  }
  return ReadStatus::Ok();
}

}  // namespace qel::graphics
