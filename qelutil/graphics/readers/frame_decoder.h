#pragma once
// The readers of single graphics and video files behind GFileOpen. Each
// format's decoder turns the bytes of one file into frames that are either
// 8-bit indices with a palette or 24-bit RGB; everything the command line asks
// for (sub-frame, palettes, frame rate, series) is done above them.
//
// Decoders never trust the bytes: sizes are capped before anything is
// allocated, every read is bounds-checked, and a failure gives a message.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_status.h"
#include "qelutil/input/byte_source.h"
#include "qelutil/input/input_limits.h"
#include "qelutil/input/little_endian.h"

namespace qel::graphics {

using platform::ReadStatus;

// The readers parse the bytes of qelutil/input/.
using qel::input::ByteSource;
using qel::input::kMaxFrames;
using qel::input::kMaxWholeFileBytes;
using qel::input::Le16;
using qel::input::Le32;
using qel::input::MemorySource;
using qel::input::OpenFileSource;

// Limits that keep a hostile file from asking for unbounded memory or time.
constexpr int kMaxDimension = 16384;
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;

// Kind numbers reported by the reader.
constexpr uint32_t kKindBmp = 1, kKindPcx = 2, kKindTga = 3, kKindGif = 4, kKindPng = 5, kKindJpeg = 6,
                   kKindTiff = 7, kKindFlic = 8, kKindAvi = 9, kKindSeries = 10, kKindList = 11, kKindFilm = 12,
                   kKindZanth = 129, kKindNoPicture = 512;

// Corrupt for a picture without pixels, out of memory for one past the limits above.
ReadStatus CheckDimensions(int64_t width, int64_t height);

struct DecodedFrame {
  int width = 0, height = 0;
  bool indexed = true;           // indices into `palette`, else RGB triples
  std::vector<uint8_t> pixels;   // width*height bytes, or width*height*3, top row first
  std::array<uint8_t, 768> palette{};
  int paletteCount = 256;        // entries the file gave
  uint32_t delay10us = 0;        // how long this frame shows; 0 = the file's rate
  uint32_t sourceBytes = 0;      // bytes this frame took in the file
};

struct DecoderInfo {
  std::string kindName;
  uint32_t kind = 0;
  int width = 0, height = 0;
  int depth = 8;                 // bits per pixel in the file
  uint32_t frameCount = 1;
  uint32_t delay10us = 0;        // the file's frame duration; 0 = untimed
  std::vector<uint32_t> frameDelays;  // per-frame durations when they vary (else empty)
  bool hasSound = false;
  uint32_t trackFormat[8] = {};  // sound descriptors, when the file has them
  uint64_t dataOffset = 0;       // where the video data starts inside the file
  // A damaged file whose playable part the decoder keeps (frameCount counts
  // it): "<file> is damaged (<reason>); <n> frames recovered."
  std::string damage;
  std::string shortfall;         // how the input falls short of what its container promised; "" when whole
};

class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;
  const DecoderInfo& info() const { return info_; }
  // Decodes frame `index` (0-based, < frameCount). Frames are usually asked
  // for in order; any order works. Not ok on bad data.
  virtual ReadStatus Frame(uint32_t index, DecodedFrame& out) = 0;
  // For Zanther files: the decoder handle (otherwise null).
  virtual void* zanthHandle() { return nullptr; }
  // For the opening functions, which fill in what they parsed.
  DecoderInfo& mutableInfo() { return info_; }

 protected:
  DecoderInfo info_;
};

// A decoder, or why the bytes have none. Never null when ok.
using DecoderResult = platform::ReadResult<std::unique_ptr<FrameDecoder>>;

// Opens the right decoder for `source` by its first bytes (the extension
// breaks ties for headerless formats such as TGA). `name` is used in messages
// and by readers that need the file itself.
DecoderResult OpenFrameDecoder(std::unique_ptr<ByteSource> source, const std::string& name);

// The format decoders (each takes ownership of the source).
DecoderResult OpenBmp(std::unique_ptr<ByteSource> s);
DecoderResult OpenPcx(std::unique_ptr<ByteSource> s);
DecoderResult OpenTga(std::unique_ptr<ByteSource> s);
DecoderResult OpenGif(std::unique_ptr<ByteSource> s);
DecoderResult OpenPng(std::unique_ptr<ByteSource> s);
DecoderResult OpenJpeg(std::unique_ptr<ByteSource> s);
DecoderResult OpenTiff(std::unique_ptr<ByteSource> s);
DecoderResult OpenFlic(std::unique_ptr<ByteSource> s);
DecoderResult OpenAvi(std::unique_ptr<ByteSource> s);
// `name` is the file as messages name it (a damaged file's warning).
DecoderResult OpenZanthFile(std::unique_ptr<ByteSource> s, const std::string& name);
// Any film or sound file libavformat demuxes among the containers we take
// (MP4/MOV, Matroska/WebM, MPEG-TS, AVI, Ogg, FLV): the first video stream
// as RGB frames. Files without video are refused (the sound reader takes them).
DecoderResult OpenFilm(std::unique_ptr<ByteSource> s);

}  // namespace qel::graphics
