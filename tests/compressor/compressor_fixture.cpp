/*
 * Makes the compressor tests' inputs and reads back what the compressor produced. Synthetic movies
 * are written through the OGFile writer. RunZanthC calls ZanthCMain in-process, with the console
 * redirected to string streams and hooks collecting each reconstruction and frame decision. The
 * output file is read back three ways: a full decode through DecodeAllFrames, raw records parsed
 * at fixed header offsets, and sound chunks decoded record by record. ExpectRoundTrip needs a
 * RunZanthC result together with the file that run wrote.
 */
#include "tests/compressor/compressor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/decoded_frames.h"
#include "tests/support/sound_material.h"
#include "qelutil/console.h"
#include "qelutil/graphics/ogfile.h"
#include "qelutil/progress.h"

namespace zthtest {

std::vector<Frame> MakeMovie(int width, int height, int frames, int kind, int paletteShift) {
  std::vector<Frame> movie(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    Frame& fr = movie[static_cast<size_t>(f)];
    // The palette moves by 7 every paletteShift frames: with paletteShift 5, frame 12 gets shift
    // 14.
    const int shift = paletteShift ? (f / paletteShift) * 7 : 0;
    for (int i = 0; i < 256; ++i) {
      // Kind 1 scatters entries with multipliers 37, 91 and 53, while kind 0 keeps smooth ramps.
      fr.palette[3 * i] = static_cast<uint8_t>(kind ? (i * 37 + shift) & 0xFF : i);
      fr.palette[3 * i + 1] = static_cast<uint8_t>(kind ? (i * 91) & 0xFF : (i * 3 + shift) & 0xFF);
      fr.palette[3 * i + 2] = static_cast<uint8_t>(kind ? (i * 53) & 0xFF : 255 - i);
    }
    fr.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int v;
        if (kind == 0) {
          v = (x * 2 + y + f * 3) & 0xFF;
          const double dx = x - (width / 2 + 10 * std::sin(f * 0.5)), dy = y - height / 2.0;
          // Inside a circle of radius width / 6, whose centre swings sideways with sin(f * 0.5),
          // the gradient value is remapped.
          if (dx * dx + dy * dy < (width * width) / 36.0) v = (v * 7 + 64) & 0xFF;
        } else {
          // Bands of values 1..6 drift 2 pixels per frame, and a value-9 rectangle a quarter of
          // the width wide moves 3 pixels per frame, wrapping modulo the width.
          v = ((x + f * 2) / 12 + y / 16) % 6 + 1;
          if (x > f * 3 % width && x < f * 3 % width + width / 4 && y > height / 3 && y < height * 2 / 3) v = 9;
        }
        fr.pixels[size_t(y) * width + x] = static_cast<uint8_t>(v);
      }
  }
  return movie;
}

bool WriteMovie(const std::string& path, const std::vector<Frame>& frames, int width, int height,
                int framesPerSecond) {
  qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, path.c_str(), static_cast<int32_t>(frames.size()),
                           static_cast<uint32_t>(framesPerSecond), 1, width, height, width, {}, qel::graphics::kOGFileOverwrite, 1);
  if (!w) return false;
  for (const Frame& f : frames) qel::graphics::OGFilePut(w, f.pixels.data(), f.palette);
  // The result of closing is returned, so a failed final write makes WriteMovie return false.
  return qel::graphics::OGFileClose(w, true);
}

ZanthCRun RunZanthC(const std::string& commandLine) {
  ZanthCRun run;
  std::ostringstream out, err;
  std::istringstream in;
  qel::Console console;
  console.out = &out;
  console.err = &err;
  console.in = &in;
  // The console clock always reads 0.
  console.clockMs = [] { return uint64_t{0}; };
  qel::SetConsole(console);
  // The stop flag is cleared before and after the run, so a stop request cannot carry into or out
  // of it.
  qel::ClearStop();
  zanthc::Hooks hooks;
  // Each reconstruction is copied, and the coded size is taken from the last call.
  hooks.reconstruction = [&](int32_t, const uint8_t* pixels, int32_t w, int32_t h, const uint8_t* palette) {
    Frame f;
    f.pixels.assign(pixels, pixels + size_t(w) * h);
    std::memcpy(f.palette, palette, 768);
    run.shown.push_back(std::move(f));
    run.codedWidth = w;
    run.codedHeight = h;
  };
  hooks.frameDecided = [&](const zanthc::Hooks::FrameReport& r) {
    ZanthCRun::Report report{r.keyFrame, r.rate, r.threshold, false};
    // A frame counts as having a skip when any block word equals 0x8100.
    for (uint32_t j = 0; j < r.blockCount; ++j) report.anySkip |= r.words[j] == 0x8100;
    run.reports.push_back(report);
  };
  run.exitCode = zanthc::ZanthCMain(commandLine, hooks);
  // The console is restored before the streams are read, so nothing more reaches them.
  qel::ResetConsole();
  qel::ClearStop();
  run.out = out.str();
  run.err = err.str();
  return run;
}

bool DecodeAll(const std::string& path, Decoded& d) {
  DecodedFrames frames;
  if (!DecodeAllFrames(path, frames)) return false;
  d.width = frames.width;
  d.height = frames.height;
  d.frameCount = frames.frameCount;
  d.flags = frames.flags;
  for (size_t i = 0; i < frames.pixels.size(); ++i) {
    Frame f;
    f.pixels = frames.pixels[i];
    std::memcpy(f.palette, frames.palettes[i].data(), 768);
    d.frames.push_back(std::move(f));
  }
  return true;
}

std::vector<Record> ReadRecords(const std::string& path, uint32_t* trackFormat, uint32_t* soundMax) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v;
    // at(at + 3) throws std::out_of_range unless all four bytes lie inside the file. The value is
    // then read in host byte order.
    std::memcpy(&v, &file.at(at + 3) - 3, 4);
    return v;
  };
  // The record count comes from the header field at 12, plus 1 when the low bit of the field at 20
  // is set.
  const uint32_t n = u32(12) + (u32(20) & 1);
  if (trackFormat) *trackFormat = u32(72);
  if (soundMax) *soundMax = u32(24);
  // Record data follows the 104-byte header, n 4-byte sizes, n type bytes and the number of bytes
  // given at offset 52.
  uint64_t at = 104 + 5ull * n + u32(52);
  std::vector<Record> records;
  for (uint32_t i = 0; i < n; ++i) {
    // Masking the low two bits rounds the size down to a multiple of 4: a stored 0x103 gives
    // 0x100.
    const uint32_t size = u32(104 + 4 * i) & ~3u;
    records.push_back({file.at(104 + 4 * n + i), std::vector<uint8_t>(file.begin() + at, file.begin() + at + size), at});
    at += size;
  }
  // The records must end exactly at the end of the file.
  EXPECT_EQ(at, file.size());
  return records;
}

std::vector<uint8_t> DecodeSound(const std::string& path) {
  uint32_t format = 0;
  const std::vector<Record> records = ReadRecords(path, &format);
  zanth::test::TrackDecoder decoder(format);
  std::vector<uint8_t> decoded;
  for (const Record& r : records) {
    // Only records with bit value 2 carry sound. When bit value 1 is also set, their first byte
    // gives the sound's offset in 4-byte units.
    if (!(r.type & 2)) continue;
    const size_t at = (r.type & 1) ? r.bytes[0] * 4u : 0;
    uint32_t length;
    // The chunk handed to the decoder is `length` bytes long, counted from its own length field.
    std::memcpy(&length, r.bytes.data() + at, 4);
    decoder.Decode(std::vector<uint8_t>(r.bytes.begin() + at, r.bytes.begin() + at + length), decoded);
  }
  return decoded;
}

namespace {
// Keeps the top 6 bits and copies their top two into the low bits: 200 becomes 50, then (50 << 2)
// | 3 = 203.
uint8_t Expand6(uint8_t c8) {
  const uint8_t c = c8 >> 2;
  return static_cast<uint8_t>(c << 2 | c >> 4);
}
}  // namespace

void ExpectRoundTrip(const ZanthCRun& run, const std::string& zth, bool ring) {
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Decoded decoded;
  ASSERT_TRUE(DecodeAll(zth, decoded));
  EXPECT_EQ(decoded.width, uint32_t(run.codedWidth));
  EXPECT_EQ(decoded.height, uint32_t(run.codedHeight));
  ASSERT_EQ(decoded.frames.size(), run.shown.size());
  // A ring frame adds one decoded frame beyond the header's frame count.
  EXPECT_EQ(decoded.frameCount + (ring ? 1 : 0), run.shown.size());
  for (size_t i = 0; i < run.shown.size(); ++i) {
    ASSERT_EQ(decoded.frames[i].pixels, run.shown[i].pixels) << "frame " << i;
    for (int e = 0; e < 768; ++e)
      ASSERT_EQ(decoded.frames[i].palette[e], Expand6(run.shown[i].palette[e])) << "frame " << i << " entry " << e / 3;
  }
}

}  // namespace zthtest
