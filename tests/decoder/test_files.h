#pragma once
// Helpers shared by the decoder tests: open a file image, decode into a
// buffer, make simple images and palettes.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "tests/support/zth_writer.h"

namespace zthtest {

// A handle opened on its own copy of a file image, which lives as long as it.
class OpenedImage {
 public:
  OpenedImage(const std::vector<uint8_t>& bytes, uint32_t flags)
      : bytes_(std::make_unique<std::vector<uint8_t>>(bytes)),
        z_(ZanthOpen(ZanthSource::Image(bytes_->data(), bytes_->size()), flags)) {}
  Zanth* get() const { return z_.get(); }
  Zanth* operator->() const { return z_.get(); }
  explicit operator bool() const { return z_ != nullptr; }

 private:
  std::unique_ptr<std::vector<uint8_t>> bytes_;
  ZanthHandle z_;
};

inline OpenedImage OpenImage(const std::vector<uint8_t>& bytes, uint32_t flags = 0) { return OpenedImage(bytes, flags); }

// A deterministic image of `colours` colours with blocks of every kind.
std::vector<uint8_t> PatternImage(uint32_t width, uint32_t height, uint32_t seed, int colours = 6);
// A palette of 6-bit colours derived from seed.
std::vector<std::array<uint8_t, 3>> TestPalette(uint32_t seed);
// A temporary file holding bytes; removed when destroyed.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes, size_t prefix = 0);
  ~TempFile();
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Decodes the current frame of z into a fresh 8-bit top-down buffer of the
// frame's displayed size, preset to `fill`.
std::vector<uint8_t> DecodeTo8Bit(Zanth* z, std::vector<uint8_t>& buffer);

}  // namespace zthtest
