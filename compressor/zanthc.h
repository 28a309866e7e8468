#pragma once
// ZanthC, the compressor: input pictures (a graphics or video file, a
// numbered series or a list file) and their sound become a Zanther file in
// two passes, or, when the output name has the extension of another graphics
// format, that format holding each frame as the decoder would show it.
//
//   std::string line = qel::QelToolStart(argc, argv);
//   return zanthc::ZanthCMain(line);
//
// Exit code 0 on success, 1 otherwise (usage, unreadable input, refused
// overwrite, write error, cancel). A failed or cancelled run leaves no output
// and no temporary file behind; an older output survives it.

#include <cstdint>
#include <functional>
#include <string>

#include "qelutil/graphics/gfile.h"
#include "qelutil/films/film_options.h"
#include "qelutil/sound/sound_writer.h"

namespace zanthc {

// /J not given: no forced key frames.
inline constexpr int32_t kNoForcedKeyFrames = 268435456;

struct Settings {
  int32_t regularRate = 240000;        // /N: rate setting of regular frames
  int32_t keyRate = 20;                // /K: rate setting of key frames
  int32_t keyEvery = kNoForcedKeyFrames;  // /J: a key frame at least every this many frames
  int32_t autoKeyPercent = 95;         // /V: auto key frame when this % of blocks change
  int32_t heightMode = 0;              // /Z: 0 none, 1 interlace, 2 double
  bool ringFrame = false;              // /G
  bool mixOriginals = false;           // /M
  bool overwrite = false;              // /O
  int32_t paletteControl = 0;          // /P
  std::string hintFile;                // /@
  bool deleteHintFile = false;         // /@*name
  qel::sound::CSFileSettings sound;         // /L /R /B /C
  qel::graphics::GFileSettings graphics;              // /S /E /F /A /Q /I /U /$ /T /D /X /Y /W /H /&
  qel::films::FilmOptions film;        // --track --no-sound --quality, for film outputs
  std::string input, output;
  // Threads for the block analysis (results are the same for any number);
  // not a switch: ZANTHC_THREADS may set it.
  int threads = 2;
  bool forceScalar = false;            // the plain kernels (ZANTHC_SCALAR)
  // Long options (features beyond the classic encoder, which stays the default):
  bool rateDistortion = false;         // --rdo: block kinds by distortion + lambda x bits
  bool scenePalettes = false;          // --scene-palettes: true colour gets a palette per scene
  // --seekable: every key frame (frame 0 always one) also carries all 256
  // colours, so that it decodes the same from any earlier picture and palette,
  // and is marked as a restart point in the size table; without /J a key
  // frame comes at least every 2 seconds.
  bool seekable = false;
};

enum class ParseResult { kOk, kUsage };

// Reads the switches and the two names out of a command line (the text after
// the program name, "/#" already taken). kUsage for a rejected /N or /K
// value, an unknown switch or a missing name. The long options "--rdo",
// "--scene-palettes" and "--seekable" may stand anywhere in the line.
ParseResult ParseCommandLine(std::string line, Settings& settings);

// Shows the usage text (three parts): on standard output when it was asked
// for (--help, /?), on standard error after a usage error.
void ShowUsage(bool usageError);

// What a test may watch; no effect on the output.
struct Hooks {
  // Called in the first pass for every frame with the picture the decoder
  // will show (codedWidth x codedHeight indices, raster order) and the
  // frame's palette.
  std::function<void(int32_t frame, const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette)>
      reconstruction;
  // Called in the first pass for every frame once it is decided.
  struct FrameReport {
    int32_t frame = 0;
    bool keyFrame = false;
    int32_t rate = 0;         // the rate setting used (size percentages turned into bytes per second)
    uint32_t threshold = 0;   // the error threshold
    int64_t leftover = 0;     // budget left for exact blocks
    const uint32_t* words = nullptr;  // the block words, one per block
    uint32_t blockCount = 0;
  };
  std::function<void(const FrameReport&)> frameDecided;
};

// Runs the compressor with parsed settings. Returns the exit code.
int RunZanthC(const Settings& settings, const Hooks& hooks = {});

// The whole program after start-up: status window, parsing, run, clean-up.
int ZanthCMain(std::string line, const Hooks& hooks = {});

}  // namespace zanthc
