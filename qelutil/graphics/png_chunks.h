#pragma once
// The chunk layer of PNG files, shared by the reader and the writer of
// animated PNG: chunk walking, CRCs, and building a still PNG from pieces.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/read_status.h"

namespace qel::graphics {

struct PngChunk {
  std::string type;      // four letters
  size_t dataAt = 0;     // offset of the data in the file
  uint32_t length = 0;
};

uint32_t PngCrc(const uint8_t* data, size_t n, uint32_t crc = 0);
inline uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void PutBe32(std::vector<uint8_t>& out, uint32_t v);
void PutBe16(std::vector<uint8_t>& out, uint16_t v);
// Appends a chunk with its length and CRC.
void AppendPngChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n);
// Splits a PNG file into chunks (after the signature); false when the chunk
// structure is broken before IEND. Chunk CRCs are not checked here.
bool SplitPngChunks(const std::vector<uint8_t>& file, std::vector<PngChunk>& chunks);
extern const uint8_t kPngSignature[8];

// Decodes a still PNG held in memory. Palette images come back as indices
// with their palette and the alpha of each entry; all others as RGBA.
struct PngPicture {
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;   // indices, or RGBA
  uint8_t palette[768] = {};
  uint8_t alpha[256] = {};
  int paletteCount = 0;
  int bitDepth = 8, colourType = 0;
};
platform::ReadStatus DecodePngMemory(const std::vector<uint8_t>& png, PngPicture& out);

}  // namespace qel::graphics
