#pragma once
// An input opened with libavformat for the film reader, the film sound source
// and the file report. Bytes come through our own reader (a file or memory),
// never through a URL: the protocol whitelist is "file" and only the
// containers we take are probed (MP4/MOV, Matroska/WebM, MPEG-TS, AVI, Ogg,
// FLV, and for sound WAV, MP3, AAC, FLAC), so playlists, network addresses
// and references to other files are refused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_status.h"
#include "qelutil/input/byte_source.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace qel::media {

// libav prints its warnings on stderr by default; ours are the messages that
// matter to the user, so libav stays quiet unless ZANTHER_DEBUG=1 asks.
void QuietLibav();

// libav believes the sizes a file declares and allocates for them before it
// has read a byte of what they cover: a 63-byte WAV whose LIST chunk claims
// 2.8 GB has the demuxer ask for and clear 1.8 GB. While a ReadingLimit
// lives, no single libav allocation may pass kMaxLibavReadAllocation (a
// decoded frame of the largest picture taken, 32 M pixels of 4 bytes, fits);
// every call that parses outside bytes (open, probe, read, decode, seek)
// holds one. Encoding is not limited: its buffers follow sizes we chose, and
// the lossless encoder asks for far more than the picture. The limit is
// process-wide: an encoder running on another thread meanwhile shares it.
constexpr size_t kMaxLibavReadAllocation = 128u << 20;
class ReadingLimit {
 public:
  ReadingLimit();
  ~ReadingLimit();
  ReadingLimit(const ReadingLimit&) = delete;
  ReadingLimit& operator=(const ReadingLimit&) = delete;
};

// The message of AvInput::Open for a file that is in none of the containers taken.
inline constexpr const char* kNotAFilm = "the file is not in a film or sound format that can be read";

// The names of the demuxers that may be chosen.
const char* AllowedContainers();

class AvInput {
 public:
  ~AvInput();
  AvInput(const AvInput&) = delete;
  AvInput& operator=(const AvInput&) = delete;

  // Opens and probes `bytes`, which several inputs may share (null: a file
  // that could not be opened). On failure the status's message is a sentence
  // fragment: kNotAFilm (unsupported) for a file in none of the containers.
  static platform::ReadResult<std::unique_ptr<AvInput>> Open(std::shared_ptr<qel::input::ByteSource> bytes);

  AVFormatContext* format() const { return format_; }
  // Index of the first stream of the type (AVMEDIA_TYPE_VIDEO, _AUDIO); the
  // `nth` one from 0 for sound. -1 when there is none. Cover pictures do not count.
  int FindStream(int mediaType, int nth = 0) const;
  // Back to the start of the file (the demuxer's state reset).
  bool Rewind();

 private:
  AvInput() = default;
  static int ReadPacket(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  std::shared_ptr<qel::input::ByteSource> bytes_;
  uint64_t position_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

// A decoder for one stream of an open input, or why there is none.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const;
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
platform::ReadResult<CodecContextPtr> OpenStreamDecoder(const AvInput& input, int stream, int threads);

struct PacketFree {
  void operator()(AVPacket* p) const;
};
struct FrameFree {
  void operator()(AVFrame* f) const;
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
PacketPtr NewPacket();
FramePtr NewFrame();

// Hands the decoder the next packet of `stream`, passing over the other
// streams' packets. kRefused, with the decoder's code in `refusal`, for a
// packet the decoder would not take (damaged: the caller skips it, as players
// do, and feeds again); kEnd when the input has no more packets, after which
// the decoder has been told to drain.
enum class Feed { kSent, kRefused, kEnd };
Feed FeedNextPacket(AvInput& input, int stream, AVCodecContext* decoder, AVPacket* packet, int* refusal = nullptr);

// libav's message for an error code.
std::string AvErrorText(int code);

// What a file report shows of a film or sound file.
struct AvStreamFacts {
  std::string type;   // "video", "audio", "subtitle", "data"
  std::string codec;  // "h264", "aac", ...
  int width = 0, height = 0;
  double frameRate = 0;
  int sampleRate = 0, channels = 0;
};
struct AvFileFacts {
  std::string container;      // the demuxer's long name
  double durationSeconds = 0; // 0 when unknown
  std::vector<AvStreamFacts> streams;
};
// False when the file is not one libavformat opens among the allowed containers.
bool DescribeAvFile(const std::string& path, AvFileFacts& facts);

}  // namespace qel::media
