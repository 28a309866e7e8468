#pragma once
// zthdump: prints what a Zanther file holds, or decodes its frames to PNG
// files (or MD5 checksums) and its sound tracks to WAV files.
//
//   zthdump FILE.zth
//   zthdump FILE.zth OUTDIR [--frames N] [--seeks 3,3,1] [--ymode none|interlace|double]
//                           [--offset BYTES] [--md5]

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zthdump {

enum class YModeChoice { kFile, kNone, kInterlace, kDouble };

struct Options {
  std::string file;
  std::string outDir;          // empty: print information only
  uint32_t frames = 0;         // 0: the file's frame count
  bool framesGiven = false;
  std::vector<uint32_t> seeks;  // 1-based targets after frame 0
  YModeChoice yMode = YModeChoice::kFile;
  uint64_t offset = 0;
  bool md5 = false;
};

// Parses the arguments after the program name; false with `error` set on misuse.
[[nodiscard]] bool ParseArguments(const std::vector<std::string>& args, Options* options, std::string* error);

const char* UsageText();

// Runs the dump; returns the exit code (0 success, 1 failure).
int RunDump(const Options& options, FILE* out, FILE* err);

}  // namespace zthdump
