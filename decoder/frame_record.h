#pragma once
// The chunks of one frame record: palette chunk (bit 0 of the frame's type
// byte), one sound chunk per track (bit 1 + i), then the video data to the
// end of the record.

#include <cstddef>
#include <cstdint>

namespace zanth {

struct FrameChunks {
  const uint8_t* palette = nullptr;  // opcodes after the length byte; null when absent
  size_t paletteSize = 0;
  const uint8_t* sound[7] = {};      // whole chunk including its length word; null when absent
  uint32_t soundSize[7] = {};
  const uint8_t* video = nullptr;
  size_t videoSize = 0;
};

// Finds the chunks of a record of `size` bytes. False when a chunk's length
// is 0 or runs past the record (then `out` is not to be used).
[[nodiscard]] bool LocateChunks(const uint8_t* record, size_t size, uint8_t type, FrameChunks* out);

}  // namespace zanth
