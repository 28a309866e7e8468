#pragma once
// libtiff over a block of memory, for reading and writing, with libtiff's
// own warnings and errors silenced (the callers report failures themselves).

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qelgfx {

struct TiffMemory {
  TiffMemory() = default;
  explicit TiffMemory(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
};

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// `mode` as for TIFFOpen ("r" or "w"). The memory must outlive the handle.
TIFF* OpenTiffMemory(TiffMemory& memory, const char* mode);

}  // namespace qelgfx
