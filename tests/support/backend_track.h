#pragma once
// One sound track with its ring, for tests of sound back-ends: the test plays
// the decoder's part (writing the ring and raising its fill).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound_backend.h"

namespace zthtest {

struct BackendTestTrack {
  BackendTestTrack(uint32_t rate, uint16_t channels, uint16_t bits, int index = 0, size_t ringBytes = 8192)
      : ring(ringBytes) {
    t.format = platform::TrackFormat{rate, channels, bits};
    t.trackIndex = index;
    t.ringStart = ring.data();
    t.ringEnd = ring.data() + ring.size();
    t.readPos = t.ringStart;
  }
  BackendTestTrack(const BackendTestTrack&) = delete;
  BackendTestTrack& operator=(const BackendTestTrack&) = delete;

  // Writes bytes at the write position (wrapping) and raises the fill.
  void Write(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
      ring[writeAt] = b;
      writeAt = (writeAt + 1) % ring.size();
    }
    t.fill += static_cast<uint32_t>(bytes.size());
  }
  void WriteCount(size_t count, uint8_t value = 0x80) { Write(std::vector<uint8_t>(count, value)); }

  std::vector<uint8_t> ring;
  size_t writeAt = 0;
  platform::BackendTrack t;
};

}  // namespace zthtest
