#pragma once
// Where things are in an AVI file: the first video stream's format and frame
// chunks (with the palette changes that come before each), the first sound
// stream's format and chunks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/read_status.h"
#include "qelutil/input/byte_source.h"
#include "qelutil/input/input_limits.h"
#include "qelutil/input/little_endian.h"

namespace qel::input {

struct AviChunk {
  uint64_t offset = 0;  // of the data
  uint32_t size = 0;
};

struct AviFrameChunk {
  AviChunk data;                      // size 0: the frame repeats the previous one
  std::vector<AviChunk> paletteChanges;
};

struct AviLayout {
  uint32_t microsecondsPerFrame = 0;
  uint32_t rate = 0, scale = 0;       // video stream: rate / scale frames per second
  int width = 0, height = 0, bits = 0;
  uint32_t compression = 0;           // 0 plain, 1 RLE8
  std::array<uint8_t, 768> palette{};
  int paletteCount = 0;
  std::vector<AviFrameChunk> frames;
  bool hasAudio = false;
  std::vector<uint8_t> audioFormat;   // WAVEFORMATEX bytes
  std::vector<AviChunk> audioChunks;
  uint64_t videoDataOffset = 0;       // first byte of the movie list
};

// Parses the chunk structure. Video is optional here (the sound reader needs
// only the sound); callers check what they need. Not ok when the file is not
// an AVI (unsupported) or its structure is broken.
platform::ReadStatus ParseAvi(ByteSource& source, AviLayout& layout);

}  // namespace qel::input
