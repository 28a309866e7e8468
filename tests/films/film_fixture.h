/*
 * Shared helpers for the film tests run ffmpeg and ffprobe at fixed paths, turn films and Zanther
 * files into plain RGB frames or interleaved 16-bit samples, and score pairs of them. A test calls
 * REQUIRE_FFMPEG first, makes inputs through Ffmpeg and runs the tools under test through RunTool.
 * It then decodes both sides and compares them with Psnr, LumaPsnr or SnrDb. ProbeLines and Field
 * read ffprobe's compact output line by line and key by key.
 */
#pragma once
// What the film tests share: the ffmpeg and ffprobe commands (inputs made
// with them, outputs judged by them), picture and sound comparisons.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/decoded_frames.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"

namespace filmtest {

inline const std::string kFfmpeg = "/usr/bin/ffmpeg";
inline const std::string kFfprobe = "/usr/bin/ffprobe";

// Both programs must be executable; if either is missing, a test is skipped rather than failed.
inline bool HaveFfmpeg() { return access(kFfmpeg.c_str(), X_OK) == 0 && access(kFfprobe.c_str(), X_OK) == 0; }

// GTEST_SKIP returns from the enclosing function, so this belongs at the top of a test body,
// before any file is made.
#define REQUIRE_FFMPEG() \
  if (!filmtest::HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg command is not installed (scripts/setup.sh installs it)"

// The fixed options go in front of the caller's: no banner, no reading of standard input, the log
// level `level` ("error" by default, so stderr carries only failures), and -y to overwrite an
// existing output.
inline zthtest::ProgramResult Ffmpeg(std::vector<std::string> args, const std::string& level = "error") {
  args.insert(args.begin(), {"-hide_banner", "-nostdin", "-v", level, "-y"});
  return zthtest::RunProgram(kFfmpeg, args);
}

inline zthtest::ProgramResult RunTool(const char* program, const std::vector<std::string>& args) {
  return zthtest::RunProgram(program, args, {"ZANTH_HEADLESS=1"});
}

// Every frame of a film as RGB (ffmpeg's decoder), width x height x 3 bytes each.
inline std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string& path, int width, int height,
                                                      const std::string& filter = "") {
  std::vector<std::string> args{"-i", path, "-map", "0:v:0"};
  if (!filter.empty()) args.insert(args.end(), {"-vf", filter});
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  const auto r = Ffmpeg(args);
  std::vector<std::vector<uint8_t>> frames;
  // One picture is width*height*3 bytes of rgb24, so 57600 for 160x120; a trailing partial picture
  // is dropped by the loop bound.
  const size_t size = size_t(width) * height * 3;
  for (size_t at = 0; at + size <= r.out.size(); at += size)
    frames.emplace_back(r.out.begin() + long(at), r.out.begin() + long(at + size));
  return frames;
}

// The first sound stream as 16-bit samples (interleaved), converted by ffmpeg
// only when `rate` or `channels` is given.
inline std::vector<int16_t> FfmpegSamples(const std::string& path, int rate = 0, int channels = 0) {
  std::vector<std::string> args{"-i", path, "-map", "0:a:0"};
  if (rate) args.insert(args.end(), {"-ar", std::to_string(rate)});
  if (channels) args.insert(args.end(), {"-ac", std::to_string(channels)});
  args.insert(args.end(), {"-f", "s16le", "-c:a", "pcm_s16le", "-"});
  const auto r = Ffmpeg(args);
  std::vector<int16_t> samples(r.out.size() / 2);
  std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
  return samples;
}

// Reads the WAV's data bytes as 16-bit samples whatever its bits field says, halving the byte
// count as FfmpegSamples does.
inline std::vector<int16_t> WavSamples(const zthtest::WavFile& wav) {
  std::vector<int16_t> samples(wav.data.size() / 2);
  std::memcpy(samples.data(), wav.data.data(), samples.size() * 2);
  return samples;
}

// Frames of a Zanther file as RGB, the ring frame left out.
inline std::vector<std::vector<uint8_t>> ZantherFrames(const std::string& path, int* width = nullptr,
                                                       int* height = nullptr) {
  zthtest::DecodedFrames d;
  std::vector<std::vector<uint8_t>> frames;
  if (!zthtest::DecodeAllFrames(path, d)) return frames;
  if (width) *width = int(d.width);
  if (height) *height = int(d.height);
  for (uint32_t f = 0; f < d.frameCount; ++f) {
    std::vector<uint8_t> rgb(d.pixels[f].size() * 3);
    for (size_t i = 0; i < d.pixels[f].size(); ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + size_t(c)] = d.palettes[f][d.pixels[f][i] * 3u + unsigned(c)];
    frames.push_back(std::move(rgb));
  }
  return frames;
}

// Identical inputs give 99 rather than infinity, and unequal or empty inputs give 0. For example,
// three bytes with one differing by 255 give 10*log10(3) = 4.77 dB.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// Signal-to-noise ratio of `test` against `reference` over their common length.
inline double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
  const size_t n = std::min(reference.size(), test.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += double(reference[i]) * reference[i];
    noise += (double(reference[i]) - test[i]) * (double(reference[i]) - test[i]);
  }
  // A silent or empty reference gives 0 and an exact match gives 200, so neither case reaches
  // log10 with a zero.
  if (n == 0 || signal == 0) return 0;
  if (noise == 0) return 200;
  return 10 * std::log10(signal / noise);
}

// A value of ffprobe's compact output ("key=value"), or "" when absent.
inline std::vector<std::string> ProbeLines(const std::string& path) {
  const auto r = zthtest::RunProgram(kFfprobe, {"-v", "error", "-show_entries",
                                                "stream=codec_type,codec_name,width,height,sample_rate,channels:format=duration",
                                                "-of", "compact=nk=0", path});
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    if (end > at) lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Searches for "|key=", so the key must follow a separator: in "stream|codec_type=video|width=160"
// the key "width" gives "160". For the last field the second find returns npos, and substr stops
// at the line's end.
inline std::string Field(const std::string& line, const std::string& key) {
  const std::string tag = "|" + key + "=";
  size_t at = line.find(tag);
  if (at == std::string::npos) return "";
  at += tag.size();
  return line.substr(at, line.find('|', at) - at);
}

// PSNR of the luma (BT.601 weights) of two RGB pictures, as video quality is quoted.
inline double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  // Each step takes one RGB pixel and compares its luma; the PSNR then counts a.size()/3 pixels,
  // so a 160x120 picture counts 19200 terms.
  for (size_t i = 0; i + 2 < a.size(); i += 3) {
    const double ya = 0.299 * a[i] + 0.587 * a[i + 1] + 0.114 * a[i + 2];
    const double yb = 0.299 * b[i] + 0.587 * b[i + 1] + 0.114 * b[i + 2];
    sum += (ya - yb) * (ya - yb);
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(a.size() / 3) / sum);
}

}  // namespace filmtest
