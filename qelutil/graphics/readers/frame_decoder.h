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

namespace qelgfx {

// Limits that keep a hostile file from asking for unbounded memory or time.
constexpr int kMaxDimension = 16384;
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;
constexpr uint32_t kMaxFrames = 200000;
constexpr uint64_t kMaxWholeFileBytes = 512ull * 1024 * 1024;

// Kind numbers reported by the reader.
constexpr uint32_t kKindBmp = 1, kKindPcx = 2, kKindTga = 3, kKindGif = 4, kKindPng = 5, kKindJpeg = 6,
                   kKindTiff = 7, kKindFlic = 8, kKindAvi = 9, kKindSeries = 10, kKindList = 11, kKindFilm = 12,
                   kKindZanth = 129, kKindNoPicture = 512;

// Random-access bytes of one input: a file or a block of memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* destination, size_t n) = 0;
  // The whole source, capped at kMaxWholeFileBytes; false when larger or unreadable.
  bool ReadAll(std::vector<uint8_t>& out);
  // The file behind the source, when there is one.
  virtual const std::string* path() const { return nullptr; }
};

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size);  // bytes stay the caller's

bool CheckDimensions(int64_t width, int64_t height, std::string& error);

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
  // for in order; any order works. False with `error` set on bad data.
  virtual bool Frame(uint32_t index, DecodedFrame& out, std::string& error) = 0;
  // For Zanther files: the decoder handle (otherwise null).
  virtual void* zanthHandle() { return nullptr; }
  // For the opening functions, which fill in what they parsed.
  DecoderInfo& mutableInfo() { return info_; }

 protected:
  DecoderInfo info_;
};

// Opens the right decoder for `source` by its first bytes (the extension
// breaks ties for headerless formats such as TGA). `name` is used in messages
// and by readers that need the file itself. Null with `error` on failure.
std::unique_ptr<FrameDecoder> OpenFrameDecoder(std::unique_ptr<ByteSource> source, const std::string& name,
                                               std::string& error);

// The format decoders (each takes ownership of the source).
std::unique_ptr<FrameDecoder> OpenBmp(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenPcx(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenTga(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenGif(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenPng(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenJpeg(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenTiff(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenFlic(std::unique_ptr<ByteSource> s, std::string& error);
std::unique_ptr<FrameDecoder> OpenAvi(std::unique_ptr<ByteSource> s, std::string& error);
// `name` is the file as messages name it (a damaged file's warning).
std::unique_ptr<FrameDecoder> OpenZanthFile(std::unique_ptr<ByteSource> s, const std::string& name,
                                           std::string& error);
// Any film or sound file libavformat demuxes among the containers we take
// (MP4/MOV, Matroska/WebM, MPEG-TS, AVI, Ogg, FLV): the first video stream
// as RGB frames. Files without video are refused (the sound reader takes them).
std::unique_ptr<FrameDecoder> OpenFilm(std::unique_ptr<ByteSource> s, std::string& error);

// Little-endian helpers for parsers.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace qelgfx
