#pragma once
// The clips of the compressor benchmark, made on the spot: a camera pan and
// zoom over a photograph, and flat-colour cartoon motion. Each is kept as the
// true-colour source and as the 8-bit frames (one palette) that every encoder
// of the benchmark gets.

#include <cstdint>
#include <string>
#include <vector>

namespace zbench {

struct Clip {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rgb;      // true-colour source, width x height x 3 per frame
  std::vector<std::vector<uint8_t>> indices;  // the 8-bit frames
  std::vector<uint8_t> palette;               // 768 bytes
};

// A pan and zoom over the photograph (any picture the graphics reader takes).
// Empty when the photograph cannot be read.
Clip MakePanClip(const std::string& photo, int width, int height, int frames);
// Flat-colour shapes moving over a flat background.
Clip MakeCartoonClip(int width, int height, int frames);

// Writes the 8-bit frames (format by extension) at `framesPerSecond`.
bool WriteClip(const Clip& clip, const std::string& path, int framesPerSecond);

// Writes the true-colour frames as PNG files `prefix`001.png, `prefix`002.png, ...
// (the series "prefix???.png*1-N"); returns their names, empty on failure.
std::vector<std::string> WriteTrueColourFrames(const Clip& clip, const std::string& prefix);

}  // namespace zbench
