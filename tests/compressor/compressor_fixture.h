#pragma once
// Inputs made on the spot for the compressor's tests, runs of the compressor
// with its output captured, and the frames the decoder makes of a file.

#include <cstdint>
#include <string>
#include <vector>

#include "compressor/zanthc.h"

namespace zthtest {

struct Frame {
  std::vector<uint8_t> pixels;  // width x height indices
  uint8_t palette[768] = {};
};

// Moving shapes over a gradient: `kind` 0 smooth (many colours), 1 flat
// cartoon colours. `paletteShift` changes the palette every that many frames (0 never).
std::vector<Frame> MakeMovie(int width, int height, int frames, int kind, int paletteShift = 0);

// Writes the frames as an animation (the extension chooses the format: .flc keeps
// a palette per frame). `msPerFrame` 0 makes an untimed series where the format allows.
bool WriteMovie(const std::string& path, const std::vector<Frame>& frames, int width, int height,
                int framesPerSecond = 10);

// One run of the compressor with its texts and reconstructions.
struct ZanthCRun {
  int exitCode = -1;
  std::string out, err;
  std::vector<Frame> shown;  // the first pass's reconstruction of every frame
  int32_t codedWidth = 0, codedHeight = 0;
  struct Report {
    bool keyFrame = false;
    int32_t rate = 0;
    uint32_t threshold = 0;
    bool anySkip = false;
  };
  std::vector<Report> reports;  // per frame of the first pass
};
ZanthCRun RunZanthC(const std::string& commandLine);

// Decodes every frame record of a Zanther file (the ring frame included),
// lines as stored. False when the file does not open.
struct Decoded {
  uint32_t width = 0, height = 0, frameCount = 0, flags = 0;
  std::vector<Frame> frames;
};
bool DecodeAll(const std::string& path, Decoded& decoded);

// The frame records of a file: type byte and bytes. `trackFormat` and
// `soundMax` (optional) receive the header's sound fields.
struct Record {
  uint8_t type;
  std::vector<uint8_t> bytes;
  uint64_t offset;
};
std::vector<Record> ReadRecords(const std::string& path, uint32_t* trackFormat = nullptr,
                                uint32_t* soundMax = nullptr);

// The sound of a file's first track, every chunk decoded in record order.
std::vector<uint8_t> DecodeSound(const std::string& path);

// The decoder shows exactly the first pass's pictures, frame by frame, with
// the palettes (6-bit components expanded) of the frames.
void ExpectRoundTrip(const ZanthCRun& run, const std::string& zth, bool ring);

}  // namespace zthtest
