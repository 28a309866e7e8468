/*
 * Builds the benchmark's clips in memory: the pan clip is resampled bilinearly from a photograph
 * frame by frame, and the cartoon clip is painted pixel by pixel from eight fixed colours. Both
 * then pass through MakePalette, which derives one shared palette from a few sampled frames and
 * remaps every frame to 8-bit indices. WriteClip writes those index frames with that palette
 * through the graphics writer, and WriteTrueColourFrames writes the true-colour frames as numbered
 * PNG files. The palette and indices are built from rgb, so MakePalette must run only after every
 * frame is in place.
 */
#include "bench/compressor/clips.h"

#include <png.h>

#include <cmath>
#include <cstdio>

#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/ogfile.h"
#include "qelutil/graphics/palette_builder.h"

namespace zbench {

namespace {

void MakePalette(Clip& clip) {
  // The frame step size()/4+1 samples at most four frames. For example, 60 frames give a step of
  // 16, so frames 0, 16, 32 and 48 are sampled; no frames means no sampling.
  qel::graphics::PaletteMaker maker(256, false);
  for (size_t f = 0; f < clip.rgb.size(); f += clip.rgb.size() / 4 + 1)
    maker.Add(clip.rgb[f].data(), clip.width, clip.height);
  // When Make fails, the clip keeps no palette and no indices, and GetClip treats empty indices as
  // a clip that cannot be used.
  if (!maker.Make()) return;
  // The palette is always 768 bytes and is zero-padded past the colours the maker produced.
  // `entries` counts only the real colours, so the remap picks only from them.
  clip.palette.assign(768, 0);
  std::copy(maker.entries().begin(), maker.entries().end(), clip.palette.begin());
  qel::graphics::Palette palette{};
  std::copy(clip.palette.begin(), clip.palette.end(), palette.begin());
  const int entries = static_cast<int>(maker.entries().size() / 3);
  for (const auto& frame : clip.rgb) {
    std::vector<uint8_t> idx(size_t(clip.width) * clip.height);
    qel::graphics::RemapToPalette(frame.data(), clip.width, clip.height, palette, 0, entries, false, idx.data());
    clip.indices.push_back(std::move(idx));
  }
}

}  // namespace

// Returns an empty clip (width 0, no frames) when the photograph cannot be opened or read. The
// reader is closed on both paths.
Clip MakePanClip(const std::string& photo, int width, int height, int frames) {
  Clip clip;
  qel::graphics::GFile* g = qel::graphics::GFileOpen(photo.c_str(), qel::graphics::kGFileTrueColour, nullptr, "", {});
  if (!g || !qel::graphics::GFileGet(g)) {
    if (g) qel::graphics::GFileClose(g);
    return clip;
  }
  clip.width = width;
  clip.height = height;
  const int pw = g->width, ph = g->height;
  for (int f = 0; f < frames; ++f) {
    // The camera shows a window of 1.6 to 1.2 frame sizes (a slow zoom in)
    // moving across the photograph.
    const double t = frames > 1 ? double(f) / (frames - 1) : 0;
    // `scale` is the number of source pixels per output pixel, capped so the window never exceeds
    // the photograph. For example, 320x240 from a 1920x1080 photograph at t=0 gives min(1.6,
    // min(6, 4.5)) = 1.6, which is a 512x384 window.
    const double scale = std::min(1.6 - 0.4 * t, std::min(double(pw) / width, double(ph) / height));
    const double viewW = width * scale, viewH = height * scale;
    // The window's left edge moves from 20% to 70% of the spare width, and its top from 40% to 60%
    // of the spare height.
    const double left = (pw - viewW) * (0.2 + 0.5 * t), top = (ph - viewH) * (0.4 + 0.2 * t);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Maps output pixel centres to source pixel centres, so sampling has no half-pixel shift.
        const double sx = left + (x + 0.5) * scale - 0.5, sy = top + (y + 0.5) * scale - 0.5;
        // x0 and y0 are clamped to size-2 so that x0+1 and y0+1 stay inside the photograph. The
        // fractions are clamped to [0,1], so past the edge the last pixel is repeated.
        const int x0 = std::clamp(int(sx), 0, pw - 2), y0 = std::clamp(int(sy), 0, ph - 2);
        const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
        for (int c = 0; c < 3; ++c) {
          // The row stride is rowWidth and each pixel takes 3 bytes; c picks the channel.
          auto at = [&](int xx, int yy) { return double(g->pixels[size_t(yy) * g->rowWidth + xx * 3 + c]); };
          const double v = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
          rgb[(size_t(y) * width + x) * 3 + c] = static_cast<uint8_t>(std::lround(v));
        }
      }
    clip.rgb.push_back(std::move(rgb));
  }
  qel::graphics::GFileClose(g);
  MakePalette(clip);
  return clip;
}

Clip MakeCartoonClip(int width, int height, int frames) {
  Clip clip;
  clip.width = width;
  clip.height = height;
  static const uint8_t kColours[8][3] = {{90, 170, 230}, {250, 220, 60}, {230, 60, 50},  {40, 140, 60},
                                          {250, 250, 250}, {30, 30, 30},  {160, 90, 200}, {120, 80, 40}};
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    auto put = [&](int x, int y, int c) {
      for (int k = 0; k < 3; ++k) rgb[(size_t(y) * width + x) * 3 + k] = kColours[c][k];
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Later tests overwrite earlier ones, so the order decides what is on top: sky or grass,
        // then sun, body, head, ball and the body's top line.
        int c = y > height * 3 / 4 ? 3 : 0;  // grass and sky
        // A sun, a walking figure (body and head) and a ball bouncing.
        const int sx = width * 4 / 5, sy = height / 6, r = height / 10;
        if ((x - sx) * (x - sx) + (y - sy) * (y - sy) < r * r) c = 1;
        // The figure walks 3 pixels per frame and wraps over width+40, starting 20 pixels left of
        // the edge (frame 0 gives px = -20).
        const int px = (f * 3) % (width + 40) - 20, py = height * 3 / 4;
        if (x >= px && x < px + width / 16 && y >= py - height / 4 && y < py) c = 2;
        const int hx = px + width / 32, hy = py - height / 4 - height / 20;
        if ((x - hx) * (x - hx) + (y - hy) * (y - hy) < (height / 20) * (height / 20)) c = 4;
        // The ball moves 5 pixels left per frame and bounces by |sin(0.2 f)| of a third of the
        // height. The 64 below is its radius of 8, squared.
        const int bx = width - (f * 5) % width, by = py - int(std::abs(std::sin(f * 0.2)) * height / 3) - 8;
        if ((x - bx) * (x - bx) + (y - by) * (y - by) < 64) c = 6;
        if (y == py - height / 4 && x >= px && x < px + width / 16) c = 5;
        put(x, y, c);
      }
    clip.rgb.push_back(std::move(rgb));
  }
  MakePalette(clip);
  return clip;
}

// Writes one frame per index frame, all with the clip's single palette. Returns false when the
// writer cannot be created; otherwise returns the close's result.
bool WriteClip(const Clip& clip, const std::string& path, int framesPerSecond) {
  qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, path.c_str(), static_cast<int32_t>(clip.indices.size()),
                           static_cast<uint32_t>(framesPerSecond), 1, clip.width, clip.height, clip.width, {},
                           qel::graphics::kOGFileOverwrite, 1);
  if (!w) return false;
  for (const auto& frame : clip.indices) qel::graphics::OGFilePut(w, frame.data(), clip.palette.data());
  return qel::graphics::OGFileClose(w, true);
}

namespace {

// Writes through libpng's simplified API with a row stride of width*3. Returns false when the
// write fails.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr) != 0;
}

}  // namespace

// Names frame f as prefix plus its 1-based number in three digits, so frame 0 becomes
// prefix001.png. The first failed write returns an empty list.
std::vector<std::string> WriteTrueColourFrames(const Clip& clip, const std::string& prefix) {
  std::vector<std::string> names;
  for (size_t f = 0; f < clip.rgb.size(); ++f) {
    char number[32];
    std::snprintf(number, sizeof number, "%03zu.png", f + 1);
    names.push_back(prefix + number);
    if (!WritePng(names.back(), clip.rgb[f].data(), clip.width, clip.height)) return {};
  }
  return names;
}

}  // namespace zbench
