#pragma once
// zth-thumbnailer: the picture a file manager shows for a Zanther file.
//
//   zth-thumbnailer -s SIZE input.zth output.png
//
// Only the start of the film is decoded (at most its first ten seconds and
// at most 150 frames), so a thumbnail costs the same for a short clip and a
// two-hour film. Of those frames the first one that is not mostly one colour
// is taken (a fade from black, a title on a plain background), else the last
// one decoded; it is scaled with its aspect kept so that its longer side is
// SIZE pixels, and written as an RGB PNG.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace thumbnailer {

// Limits of the search for a representative frame.
constexpr uint32_t kMaxFrames = 150;
constexpr uint64_t kMaxFilmMicroseconds = 10'000'000;
// A frame where one colour covers more than this share of the pixels is
// "mostly one colour" and passed over.
constexpr double kDominantShare = 0.90;

constexpr uint32_t kMinSize = 1;
constexpr uint32_t kMaxSize = 1024;  // the largest size file managers ask for (xx-large)

// A picture of RGB pixels, three bytes each, rows top to bottom.
struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// How many frames the search decodes: the frames that start within the first
// ten seconds (all of them, up to the cap, when the file has no timing), at
// most kMaxFrames and at most the file's frame count; 0 only for no frames.
// `frameRate` is the header's field (> 0 ms per frame, < 0 in 10-us units).
uint32_t FramesToDecode(uint32_t frameCount, int32_t frameRate);

// True when no colour covers more than kDominantShare of the frame's pixels.
// `indices` are width x height palette indices; entries of `palette` with the
// same colour count as one colour.
bool IsRepresentative(const uint8_t* indices, size_t pixelCount, const uint8_t palette[256][3]);

// Opens the file and returns the chosen frame as it is shown (Y modes
// applied). False with `error` set when the file cannot be opened or its
// first frame cannot be decoded.
[[nodiscard]] bool PickFrame(const std::string& path, RgbImage& frame, std::string& error);

// The size of a width x height picture scaled so that its longer side is
// `size`, the aspect kept (the shorter side at least 1).
void FitSize(uint32_t width, uint32_t height, uint32_t size, uint32_t& outWidth, uint32_t& outHeight);

// Scales with a tent filter as wide as the reduction (so every source pixel
// counts when shrinking, and enlarging interpolates linearly).
RgbImage Resample(const RgbImage& source, uint32_t outWidth, uint32_t outHeight);

// Writes an 8-bit RGB PNG under a temporary name beside `path` and renames it
// over `path` when complete; false (nothing left behind) on failure.
[[nodiscard]] bool WritePng(const std::string& path, const RgbImage& image);

struct Options {
  uint32_t size = 128;
  std::string input, output;
  bool help = false, version = false;
};

// Reads "-s SIZE" ("-sSIZE", "--size SIZE", "--size=SIZE"), "--help",
// "--version" and the two file names. False with `error` set on misuse.
[[nodiscard]] bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

const char* UsageText();

// The whole run; returns the exit code (0 written, 1 failure) and reports
// errors on `err` starting with the program's name.
int Run(const Options& options, FILE* err);

}  // namespace thumbnailer
