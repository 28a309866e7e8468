#pragma once
// Reads back the format and the data bytes of a PCM WAV file (what the sound
// capture writes); an empty result when the file is missing or not a WAV.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zthtest {

struct WavFile {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<uint8_t> data;
};

inline WavFile ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavFile wav;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) return wav;
  for (size_t at = 12; at + 8 <= f.size();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(f.data() + at, "fmt ", 4) == 0 && at + 24 <= f.size()) {
      wav.format = u16(at + 8);
      wav.channels = u16(at + 10);
      wav.rate = u32(at + 12);
      wav.bits = u16(at + 22);
    } else if (std::memcmp(f.data() + at, "data", 4) == 0 && at + 8 + size <= f.size()) {
      wav.data.assign(f.begin() + static_cast<long>(at + 8), f.begin() + static_cast<long>(at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

}  // namespace zthtest
