#include <algorithm>
#include <array>
#include <memory>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"
#include "tools/thumbnailer/thumbnailer.h"

namespace thumbnailer {

namespace {

void ToRgb(const std::vector<uint8_t>& indices, const uint8_t palette[256][3], RgbImage& out) {
  out.rgb.resize(indices.size() * 3);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t* c = palette[indices[i]];
    out.rgb[3 * i] = c[0];
    out.rgb[3 * i + 1] = c[1];
    out.rgb[3 * i + 2] = c[2];
  }
}

}  // namespace

uint32_t FramesToDecode(uint32_t frameCount, int32_t frameRate) {
  uint64_t frames = std::min<uint64_t>(frameCount, kMaxFrames);
  uint64_t frameMicroseconds = 0;
  if (frameRate > 0) frameMicroseconds = uint64_t(frameRate) * 1000;
  if (frameRate < 0) frameMicroseconds = uint64_t(-int64_t(frameRate)) * 10;
  if (frameMicroseconds > 0) {
    // Frame i starts at i * duration; those starting before the limit count.
    const uint64_t inTime = (kMaxFilmMicroseconds + frameMicroseconds - 1) / frameMicroseconds;
    frames = std::min(frames, inTime);
  }
  return static_cast<uint32_t>(frames);
}

bool IsRepresentative(const uint8_t* indices, size_t pixelCount, const uint8_t palette[256][3]) {
  if (pixelCount == 0) return false;
  std::array<size_t, 256> perIndex{};
  for (size_t i = 0; i < pixelCount; ++i) ++perIndex[indices[i]];
  // Indices of one colour are one colour on the screen.
  std::array<size_t, 256> perColour{};
  size_t most = 0;
  for (int i = 0; i < 256; ++i) {
    if (perIndex[size_t(i)] == 0) continue;
    int first = i;
    for (int j = 0; j < i; ++j)
      if (std::equal(palette[j], palette[j] + 3, palette[i])) {
        first = j;
        break;
      }
    perColour[size_t(first)] += perIndex[size_t(i)];
    most = std::max(most, perColour[size_t(first)]);
  }
  return double(most) <= kDominantShare * double(pixelCount);
}

bool PickFrame(const std::string& path, RgbImage& frame, std::string& error) {
  // No sound tracks are opened: a thumbnail is silent and must not take the
  // sound device from a film that is playing.
  // A damaged film gives a thumbnail of what it holds.
  ZanthHandle z(ZanthOpen(path.c_str(), kZanthOpenNeverSkip | kZanthOpenSalvage));
  if (!z) {
    error = "cannot open '" + path + "' as a Zanther file";
    return false;
  }
  const uint32_t width = z->header.width, height = z->header.height;  // height as shown (Y modes applied)
  const uint32_t frames = FramesToDecode(z->header.frameCount, z->header.frameRate);
  if (width == 0 || height == 0 || frames == 0) {
    error = "'" + path + "' holds no picture";
    return false;
  }
  std::vector<uint8_t> indices(size_t{width} * height, 0);
  std::vector<uint8_t> shown;  // the last frame that decoded cleanly
  uint8_t shownPalette[256][3];
  ZanthSetOutput(z.get(), 0, 0, width, height, indices.data(), 0);
  for (uint32_t i = 0; i < frames; ++i) {
    if (i > 0) ZanthAdvance(z.get());
    ZanthDecodeFrame(z.get());
    if (z->readError) break;  // the picture of a damaged frame may be half drawn
    shown = indices;
    std::copy(&z->palette[0][0], &z->palette[0][0] + 768, &shownPalette[0][0]);
    if (IsRepresentative(shown.data(), shown.size(), shownPalette)) break;
  }
  if (shown.empty()) {
    error = "the first frame of '" + path + "' cannot be decoded";
    return false;
  }
  frame.width = width;
  frame.height = height;
  ToRgb(shown, shownPalette, frame);
  return true;
}

}  // namespace thumbnailer
