#pragma once
// libtiff over a block of memory, for reading and writing, with libtiff's
// own warnings and errors silenced (the callers report failures themselves).

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qel::graphics {

struct TiffMemory {
  TiffMemory() = default;
  explicit TiffMemory(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
  bool shortRead = false;  // a read asked for bytes past the end
};

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// `mode` as for TIFFOpen ("r" or "w"). The memory must outlive the handle.
TIFF* OpenTiffMemory(TiffMemory& memory, const char* mode);

// Errors libtiff has reported on this thread (it goes on after some, such as
// a cut colour map, so readers check this count as well as the results).
int TiffErrorCount();

}  // namespace qel::graphics
