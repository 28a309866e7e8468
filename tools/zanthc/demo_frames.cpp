// Writes a short numbered series of generated pictures (a ball bouncing over
// a sky and a hill), so that ZanthC can be tried without any pictures at hand:
//   ZanthCDemoFrames <folder> [frames]
// makes <folder>/frame001.bmp ... ; then
//   ZanthC "<folder>/frame???.bmp*1-<frames>" film.zth
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qelutil/graphics/ogfile.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ZanthCDemoFrames <folder> [frames]\n");
    return 1;
  }
  const int frames = argc > 2 ? std::max(2, std::atoi(argv[2])) : 48;
  const int width = 160, height = 120;
  uint8_t palette[768] = {};
  for (int i = 0; i < 64; ++i) {  // sky blues 0-63, hill greens 64-127, ball reds 128-191
    palette[3 * i] = static_cast<uint8_t>(60 + i), palette[3 * i + 1] = static_cast<uint8_t>(120 + i),
    palette[3 * i + 2] = static_cast<uint8_t>(190 + i);
    palette[3 * (64 + i)] = static_cast<uint8_t>(30 + i / 2), palette[3 * (64 + i) + 1] = static_cast<uint8_t>(110 + i);
    palette[3 * (128 + i)] = static_cast<uint8_t>(150 + i), palette[3 * (128 + i) + 1] = static_cast<uint8_t>(20 + i);
  }
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (int f = 0; f < frames; ++f) {
    const double bx = 20 + (width - 40) * f / double(frames - 1);
    const double by = height - 40 - std::abs(std::sin(f * 0.35)) * (height - 60);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int v = y * 63 / height;
        if (y > height - 30 + 8 * std::sin(x * 0.05)) v = 64 + (x + y) % 64;
        const double dx = x - bx, dy = y - by, r2 = dx * dx + dy * dy;
        if (r2 < 100) v = 128 + static_cast<int>(63 - r2 * 0.6);
        pixels[size_t(y) * width + x] = static_cast<uint8_t>(v);
      }
    char name[64];
    std::snprintf(name, sizeof name, "/frame%03d.bmp", f + 1);
    const std::string path = std::string(argv[1]) + name;
    OGFile* w = OGFileCreate(nullptr, path.c_str(), 1, 12, 1, width, height, width, {}, kOGFileOverwrite, 1);
    if (!w || !OGFilePut(w, pixels.data(), palette) || !OGFileClose(w, true)) {
      std::fprintf(stderr, "ZanthCDemoFrames: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
