/*
 * Wraps libavformat and libavcodec around a qel::input::ByteSource. Open builds a custom
 * AVIOContext whose ReadPacket and Seek callbacks read the shared bytes at this input's own
 * position_. It then probes only the allowed containers, with the "file" protocol and data
 * references off. Callers pick a stream with FindStream, get a decoder from OpenStreamDecoder, and
 * pump packets into it with FeedNextPacket. Open, Rewind, FeedNextPacket and OpenStreamDecoder
 * each hold a ReadingLimit, a counted process-wide cap on libav allocations that the first holder
 * sets and the last one lifts. DescribeAvFile goes through the same Open to collect container,
 * duration and per-stream facts.
 */
#include "qelutil/media/av_input.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}


namespace qel::media {
namespace {

using platform::ReadStatus;

// Size of the buffer handed to avio_alloc_context. After that call libav owns the buffer and may
// replace it, so the destructor frees io_->buffer rather than the pointer allocated in Open.
constexpr int kIoBufferBytes = 64 * 1024;

}  // namespace

void QuietLibav() {
  // call_once sets the level a single time, even when several threads open inputs at once.
  // ZANTHER_DEBUG is read only on that first call, and only its first character is checked, so
  // "10" also turns warnings on.
  static std::once_flag once;
  std::call_once(once, [] {
    const char* debug = std::getenv("ZANTHER_DEBUG");
    av_log_set_level(debug && debug[0] == '1' ? AV_LOG_WARNING : AV_LOG_QUIET);
  });
}

namespace {
// Guards gLimitHolders, so nested or concurrent ReadingLimits on different threads all share one
// cap.
std::mutex gLimitMutex;
int gLimitHolders = 0;
}  // namespace

ReadingLimit::ReadingLimit() {
  std::lock_guard<std::mutex> lock(gLimitMutex);
  // Only the holder that raises the count from 0 sets the cap. For example, if thread A takes a
  // limit and then thread B does, B only bumps the count to 2, and the cap stays until both are
  // gone.
  if (gLimitHolders++ == 0) av_max_alloc(kMaxLibavReadAllocation);
}

ReadingLimit::~ReadingLimit() {
  std::lock_guard<std::mutex> lock(gLimitMutex);
  // Only the last holder to leave restores the default.
  if (--gLimitHolders == 0) av_max_alloc(INT_MAX);  // libav's own default
}

const char* AllowedContainers() { return "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpegts,avi,ogg,flv,wav,mp3,aac,flac"; }

// The format context is closed first because it still points at io_. With AVFMT_FLAG_CUSTOM_IO
// set, avformat_close_input leaves pb alone, so io_ and its buffer are freed here.
AvInput::~AvInput() {
  if (format_) avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

// Copies at most `size` bytes starting at position_. For example, with size 32768 and 10000 bytes
// left, it copies 10000. At or past the end it returns AVERROR_EOF, and a failed ReadAt gives EIO
// without moving the position.
int AvInput::ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<AvInput*>(opaque);
  if (self->position_ >= self->bytes_->size()) return AVERROR_EOF;
  // The minimum is taken in 64 bits so that a source larger than INT_MAX cannot overflow; the
  // result is never above `size`, so it fits the int return.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), self->bytes_->size() - self->position_));
  if (!self->bytes_->ReadAt(self->position_, buffer, n)) return AVERROR(EIO);
  self->position_ += n;
  return static_cast<int>(n);
}

// With AVSEEK_SIZE, libav asks only for the total size, and position_ is left as it is. The
// AVSEEK_FORCE bit is masked out before the switch. A target past the end is accepted, and the
// next ReadPacket then reports EOF. For example, SEEK_END with offset -100 on a 1000-byte source
// moves to 900.
int64_t AvInput::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<AvInput*>(opaque);
  const int64_t size = static_cast<int64_t>(self->bytes_->size());
  if (whence & AVSEEK_SIZE) return size;
  int64_t at = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: at = static_cast<int64_t>(self->position_) + offset; break;
    case SEEK_END: at = size + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (at < 0) return AVERROR(EINVAL);
  self->position_ = static_cast<uint64_t>(at);
  return at;
}

platform::ReadResult<std::unique_ptr<AvInput>> AvInput::Open(std::shared_ptr<qel::input::ByteSource> bytes) {
  QuietLibav();
  // Held through probing and find_stream_info, which read and allocate according to sizes the file
  // declares.
  const ReadingLimit limit;
  if (!bytes) return ReadStatus::Unsupported("the file cannot be opened");
  std::unique_ptr<AvInput> in(new AvInput);
  in->bytes_ = std::move(bytes);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return ReadStatus::OutOfMemory("out of memory");
  // Write flag 0 and no write callback: the context only reads. The opaque pointer is the AvInput,
  // which the static callbacks cast back.
  in->io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, in.get(), &AvInput::ReadPacket, nullptr, &AvInput::Seek);
  if (!in->io_) {
    av_free(buffer);
    return ReadStatus::OutOfMemory("out of memory");
  }
  in->format_ = avformat_alloc_context();
  // On this early return the AvInput's destructor still frees io_ and its buffer.
  if (!in->format_) return ReadStatus::OutOfMemory("out of memory");
  in->format_->pb = in->io_;
  // Tells avformat_close_input that pb belongs to us, so it neither frees nor closes it.
  in->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", AllowedContainers(), 0);
  // Matroska and MP4 may name other files (linked segments, data references): never follow them.
  av_dict_set(&options, "enable_drefs", "0", 0);
  // The URL is null because pb supplies the bytes; the whitelists in `options` still govern
  // probing.
  const int opened = avformat_open_input(&in->format_, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    // avformat_open_input frees the context on failure.
    in->format_ = nullptr;
    return ReadStatus::Unsupported(kNotAFilm);
  }
  // May read and decode the start of the streams to fill in their parameters, so it runs under the
  // same limit.
  const int found = avformat_find_stream_info(in->format_, nullptr);
  if (found < 0) return ReadStatus::Corrupt("the file's streams cannot be read (" + AvErrorText(found) + ")");
  return in;
}

// Counts down `nth` over matching streams only, passing over cover pictures. For streams [video,
// audio, cover-picture video, audio], FindStream(AUDIO, 1) gives 3, and FindStream(VIDEO, 1) gives
// -1.
int AvInput::FindStream(int mediaType, int nth) const {
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* s = format_->streams[i];
    if (s->codecpar->codec_type != mediaType) continue;
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    if (nth-- == 0) return static_cast<int>(i);
  }
  return -1;
}

bool AvInput::Rewind() {
  const ReadingLimit limit;
  // First tries a timestamp seek to the earliest time across all streams. If the container cannot
  // seek by time, it falls back to a byte seek to offset 0.
  if (avformat_seek_file(format_, -1, INT64_MIN, INT64_MIN, 0, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  return av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) >= 0;
}

// Each deleter passes the pointer's address, as the libav free functions expect.
void CodecContextFree::operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
void PacketFree::operator()(AVPacket* p) const { av_packet_free(&p); }
void FrameFree::operator()(AVFrame* f) const { av_frame_free(&f); }
PacketPtr NewPacket() { return PacketPtr(av_packet_alloc()); }
FramePtr NewFrame() { return FramePtr(av_frame_alloc()); }

std::string AvErrorText(int code) {
  // Zero-filled, so the text stays terminated even if av_strerror writes nothing.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

Feed FeedNextPacket(AvInput& input, int stream, AVCodecContext* decoder, AVPacket* packet, int* refusal) {
  const ReadingLimit limit;
  for (;;) {
    // Any negative result, end of file or otherwise, ends the feed: a null packet puts the decoder
    // into draining so the caller can collect its last frames.
    if (av_read_frame(input.format(), packet) < 0) {
      avcodec_send_packet(decoder, nullptr);
      return Feed::kEnd;
    }
    if (packet->stream_index != stream) {
      // Packets of other streams are unreferenced, so `packet` is always empty when the function
      // returns.
      av_packet_unref(packet);
      continue;
    }
    const int sent = avcodec_send_packet(decoder, packet);
    av_packet_unref(packet);
    if (sent == 0 || sent == AVERROR(EAGAIN)) return Feed::kSent;
    // `refusal` is optional; the decoder's code is stored only when a pointer is given.
    if (refusal) *refusal = sent;
    return Feed::kRefused;
  }
}

platform::ReadResult<CodecContextPtr> OpenStreamDecoder(const AvInput& input, int stream, int threads) {
  const ReadingLimit limit;
  // `stream` must be a valid index of this input; it is used without a bounds check.
  const AVStream* s = input.format()->streams[stream];
  const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
  if (!codec) {
    return ReadStatus::Unsupported(std::string("its ") + av_get_media_type_string(s->codecpar->codec_type) +
                                   " codec (" + avcodec_get_name(s->codecpar->codec_id) + ") cannot be decoded");
  }
  CodecContextPtr c(avcodec_alloc_context3(codec));
  // A failed allocation or parameter copy is reported as out of memory.
  if (!c || avcodec_parameters_to_context(c.get(), s->codecpar) < 0) return ReadStatus::OutOfMemory("out of memory");
  // The decoder then reads packet timestamps in the stream's own time base.
  c->pkt_timebase = s->time_base;
  // A `threads` of 0 lets libavcodec choose the thread count.
  c->thread_count = threads;
  const int opened = avcodec_open2(c.get(), codec, nullptr);
  if (opened < 0) {
    return ReadStatus::Unsupported(std::string("its ") + avcodec_get_name(s->codecpar->codec_id) +
                                   " stream cannot be decoded (" + AvErrorText(opened) + ")");
  }
  return c;
}

bool DescribeAvFile(const std::string& path, AvFileFacts& facts) {
  // A file that cannot be opened gives a null source, which Open refuses, so the function returns
  // false.
  platform::ReadResult<std::unique_ptr<AvInput>> opened = AvInput::Open(qel::input::OpenFileSource(path));
  if (!opened) return false;
  const std::unique_ptr<AvInput> in = opened.take();
  const AVFormatContext* f = in->format();
  // long_name can be null, so the short demuxer name is the fallback.
  facts.container = f->iformat->long_name ? f->iformat->long_name : f->iformat->name;
  // Duration is in AV_TIME_BASE units (microseconds): 90000000 gives 90 s. Zero or a negative
  // value, such as the unset marker, gives 0.
  facts.durationSeconds = f->duration > 0 ? static_cast<double>(f->duration) / AV_TIME_BASE : 0;
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    const AVStream* s = f->streams[i];
    const AVCodecParameters* p = s->codecpar;
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    AvStreamFacts st;
    const char* type = av_get_media_type_string(p->codec_type);
    // A media type with no name is reported as "data".
    st.type = type ? type : "data";
    st.codec = avcodec_get_name(p->codec_id);
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
      st.width = p->width;
      st.height = p->height;
      // avg_frame_rate is used when both of its parts are positive, otherwise r_frame_rate;
      // 30000/1001 gives about 29.97. A rate that is still invalid is reported as 0.
      AVRational r = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
      st.frameRate = r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
      st.sampleRate = p->sample_rate;
      st.channels = p->ch_layout.nb_channels;
    }
    facts.streams.push_back(st);
  }
  return true;
}

}  // namespace qel::media
