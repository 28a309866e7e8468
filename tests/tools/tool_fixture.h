#pragma once
// Inputs for the end-to-end tests of the tools: small Zanther files, BMP and
// WAV files, file dates, and a runner for each tool program.

#include <sys/stat.h>
#include <utime.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/zth_writer.h"

namespace toolstest {

// A Zanther file of `frames` frames of width x height with a moving block, a
// 6-bit grey-blue palette, `frameRate` in the header's form; optional ring
// frame and one raw sound track (descriptor `track`, `soundBytes` per frame).
inline std::vector<uint8_t> MovieBytes(uint32_t width, uint32_t height, uint32_t frames, int32_t frameRate = 100,
                                       bool ring = false, uint32_t track = 0, size_t soundBytes = 0,
                                       bool zth4 = false) {
  zthtest::Movie m;
  m.width = width;
  m.height = height;
  m.frameRate = frameRate;
  m.ringFrame = ring;
  m.zth4 = zth4;
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i / 4), uint8_t(i / 4), uint8_t(63 - i / 4)};
  m.palettes = {palette};
  m.trackFormat[0] = track;
  if (track) m.sound.resize(frames);
  for (uint32_t f = 0; f < frames; ++f) {
    std::vector<uint8_t> img(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) img[size_t{y} * width + x] = uint8_t((x / 4 + y / 4) % 5);
    for (uint32_t y = 0; y < std::min(height, 4u); ++y)
      for (uint32_t x = (4 * f) % width; x < std::min(width, (4 * f) % width + 4); ++x)
        img[size_t{y} * width + x] = uint8_t(200 + f % 50);
    m.images.push_back(std::move(img));
    if (track) m.sound[f][0] = std::vector<uint8_t>(soundBytes, uint8_t(f * 3));
  }
  return zthtest::EncodeMovie(m);
}

// A 24-bit BMP of width x height, one colour.
inline std::vector<uint8_t> Bmp24(int32_t width, int32_t height, std::array<uint8_t, 3> bgr) {
  const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t dataSize = row * uint32_t(height);
  std::vector<uint8_t> b(54 + dataSize, 0);
  auto put16 = [&](size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) b[54 + size_t(y) * row + size_t(x) * 3 + size_t(c)] = bgr[size_t(c)];
  return b;
}

// A canonical 44-byte-header PCM WAV holding `data`.
inline std::vector<uint8_t> Wav(uint32_t rate, uint16_t bits, uint16_t channels, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(44);
  auto put16 = [&](size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  std::copy_n("RIFF", 4, b.begin());
  put32(4, uint32_t(36 + data.size()));
  std::copy_n("WAVEfmt ", 8, b.begin() + 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * bits / 8);
  put16(32, uint16_t(channels * bits / 8));
  put16(34, bits);
  std::copy_n("data", 4, b.begin() + 36);
  put32(40, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Sets the last-write time of a file or folder.
inline void SetModified(const std::string& path, std::time_t when) {
  utimbuf times{when, when};
  utime(path.c_str(), &times);
}

// Seconds since 1970 of a UTC date and time.
inline std::time_t UtcTime(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return timegm(&t);
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}

inline bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace toolstest
