#include "tests/compressor/compressor_fixture.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "decoder/zanth.h"
#include "qelutil/console.h"
#include "qelutil/graphics/ogfile.h"
#include "qelutil/progress.h"

namespace zthtest {

std::vector<Frame> MakeMovie(int width, int height, int frames, int kind, int paletteShift) {
  std::vector<Frame> movie(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    Frame& fr = movie[static_cast<size_t>(f)];
    const int shift = paletteShift ? (f / paletteShift) * 7 : 0;
    for (int i = 0; i < 256; ++i) {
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
          if (dx * dx + dy * dy < (width * width) / 36.0) v = (v * 7 + 64) & 0xFF;
        } else {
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
  OGFile* w = OGFileCreate(nullptr, path.c_str(), static_cast<int32_t>(frames.size()),
                           static_cast<uint32_t>(framesPerSecond), 1, width, height, width, {}, kOGFileOverwrite, 1);
  if (!w) return false;
  for (const Frame& f : frames) OGFilePut(w, f.pixels.data(), f.palette);
  return OGFileClose(w, true);
}

ZanthCRun RunZanthC(const std::string& commandLine) {
  ZanthCRun run;
  std::ostringstream out, err;
  std::istringstream in;
  qel::Console console;
  console.out = &out;
  console.err = &err;
  console.in = &in;
  console.clockMs = [] { return uint64_t{0}; };
  qel::SetConsole(console);
  qel::ClearStop();
  zanthc::Hooks hooks;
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
    for (uint32_t j = 0; j < r.blockCount; ++j) report.anySkip |= r.words[j] == 0x8100;
    run.reports.push_back(report);
  };
  run.exitCode = zanthc::ZanthCMain(commandLine, hooks);
  qel::ResetConsole();
  qel::ClearStop();
  run.out = out.str();
  run.err = err.str();
  return run;
}

bool DecodeAll(const std::string& path, Decoded& d) {
  Zanth* z = ZanthOpen(path.c_str(), kZanthForceNoYMode);
  if (!z) return false;
  d.width = z->header.width;
  d.height = z->header.height;
  d.frameCount = z->header.frameCount;
  d.flags = z->header.headerFlags;
  const uint32_t records = d.frameCount + (d.flags & 1);
  std::vector<uint8_t> buffer(size_t(d.width) * d.height, 0);
  ZanthSetOutput(z, 0, 0, d.width, d.height, buffer.data(), 0);
  for (uint32_t i = 0; i < records; ++i) {
    ZanthDecodeFrame(z);
    Frame f;
    f.pixels = buffer;
    for (int e = 0; e < 256; ++e)
      for (int c = 0; c < 3; ++c) f.palette[3 * e + c] = z->palette[e][c];
    d.frames.push_back(std::move(f));
    if (z->readError) break;
    ZanthAdvance(z);
  }
  ZanthClose(z);
  return true;
}

}  // namespace zthtest
