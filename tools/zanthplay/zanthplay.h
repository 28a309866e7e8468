#pragma once
// ZanthPlay: plays Zanther files in a window with sound at their frame rate.
//
//   ZanthPlay file.zth [more files] [--fast] [--loop]
//
// Keys: space pauses; left / right step one frame when paused and seek one
// second otherwise; f toggles full screen; l toggles looping (through the
// ring frame when the file has one); Escape or q quits. Headless (no
// display, or ZANTH_HEADLESS=1) it plays at real speed into memory, with the
// sound consumed at its rate (ZANTH_AUDIO_CAPTURE records it); --fast plays
// as fast as it can, without sound. At the end one summary line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zanthplay {

struct Options {
  std::vector<std::string> files;
  // Videos appended to `bundleFile` (this program, when it was bundled), at
  // these offsets; played before `files`.
  std::string bundleFile;
  std::vector<uint64_t> bundledOffsets;
  bool fast = false;
  bool loop = false;
  bool help = false;
};

// Parses the arguments after the program name; false with `error` set on
// misuse. Bundled offsets set beforehand count as files to play.
[[nodiscard]] bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

const char* UsageText();

struct Summary {
  uint32_t framesShown = 0;
  uint32_t framesDropped = 0;   // late frames whose picture was skipped to keep up with the sound
  double averageDecodeMs = 0;   // decode (sound and video) plus conversion of the changed rectangles
  double worstDecodeMs = 0;
};

// The summary line printed at the end.
std::string SummaryLine(const Summary& s);

// Plays every file in turn; returns the exit code (0, or 1 after an error,
// which is printed to `err` as "ZanthPlay: ...").
int Run(const Options& options, FILE* out, FILE* err);

}  // namespace zanthplay
