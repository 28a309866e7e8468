#pragma once
// Encoders of single pictures into the bytes of a file: BMP, PCX, TGA, JPEG,
// PNG and TIFF, each from 8-bit indices with a palette or from 24-bit RGB.

#include <cstdint>
#include <string>
#include <vector>

namespace qel::graphics {

struct StillPicture {
  int width = 0, height = 0;
  bool indexed = true;
  const uint8_t* pixels = nullptr;   // rows of `stride` bytes: indices, or RGB triples
  int stride = 0;
  const uint8_t* palette = nullptr;  // 768 bytes when indexed
};

enum class StillFormat { kBmp, kPcx, kTga, kJpeg, kPng, kTiff };

// False with `error` when the library fails.
bool EncodeStill(StillFormat format, const StillPicture& picture, std::vector<uint8_t>& out, std::string& error);

// The RGB rows of an indexed picture (tight rows).
std::vector<uint8_t> ExpandToRgb(const StillPicture& picture);

}  // namespace qel::graphics
