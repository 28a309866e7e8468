// Films through libavformat and libavcodec: the first video stream's pictures
// as RGB. Frame k is the picture due at a time (the last one whose time has
// come): for a constant frame rate, the stream's start plus k / rate; for a
// variable one, picture k's own time, with each picture's duration in the
// frame delays, so that the reader samples it at the rate chosen (/A, by
// default the average rate).
//
// The frame count is exact: opening reads the packets once without decoding
// them (the demuxer only) to find every picture's time; the pictures are
// decoded afterwards in order. A frame asked for out of order seeks to the
// key frame before it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/media/av_input.h"
#include "qelutil/text_format.h"

namespace qel::graphics {
namespace {

using qel::media::AvInput;

constexpr double kDefaultRate = 25.0;
constexpr int kDecoderThreads = 2;
// A seek instead of decoding through, when the frame asked for lies this far ahead.
constexpr double kSeekAheadSeconds = 4.0;

struct SwsFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};

class FilmDecoder final : public FrameDecoder {
 public:
  ReadStatus Open(std::shared_ptr<ByteSource> bytes) {
    bytes_ = std::move(bytes);
    if (ReadStatus status = Reopen(); !status) return status;
    const AVFormatContext* f = input_->format();
    info_.kindName = f->iformat->long_name ? f->iformat->long_name : f->iformat->name;
    info_.kind = kKindFilm;
    info_.hasSound = input_->FindStream(AVMEDIA_TYPE_AUDIO) >= 0;
    stream_ = input_->FindStream(AVMEDIA_TYPE_VIDEO);
    if (stream_ < 0) {
      // Sound files are the sound reader's.
      return ReadStatus::Unsupported("the file holds no picture");
    }
    const AVStream* s = f->streams[stream_];
    if (ReadStatus status = CheckDimensions(s->codecpar->width, s->codecpar->height); !status) return status;
    info_.width = s->codecpar->width;
    info_.height = s->codecpar->height;
    info_.depth = 24;
    AVRational r = s->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0 || av_q2d(r) > 1000) r = s->r_frame_rate;
    rate_ = r.num > 0 && r.den > 0 && av_q2d(r) <= 1000 ? av_q2d(r) : kDefaultRate;
    timeBase_ = av_q2d(s->time_base);
    if (!(timeBase_ > 0)) timeBase_ = 1.0 / 90000;
    if (ReadStatus status = ScanTimes(); !status) return status;
    info_.delay10us = static_cast<uint32_t>(std::clamp<long long>(std::llround(100000.0 / rate_), 1, 100000000));
    return OpenDecoder();
  }

  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    if (index >= info_.frameCount) {
      return ReadStatus::Corrupt("frame " + std::to_string(index + 1) + " is past the end");
    }
    const double due = DueTime(index);
    if (haveCurrent_ && (due < currentTime_ || due > currentTime_ + kSeekAheadSeconds)) {
      if (ReadStatus status = SeekTo(due); !status) return status;
    }
    // Take every picture whose time has come; keep the first one that is not yet due.
    for (;;) {
      if (!havePending_) {
        if (ReadStatus status = ReceiveNext(); !status) return status;
        if (!havePending_) break;  // the end of the stream
      }
      // Containers round times (Matroska and WebM to the millisecond): a
      // picture within a tenth of a frame of its time counts as due.
      if (haveCurrent_ && pendingTime_ > due + 0.1 / rate_) break;
      std::swap(current_, pending_);
      currentTime_ = pendingTime_;
      currentBytes_ = pendingBytes_;
      haveCurrent_ = true;
      havePending_ = false;
    }
    if (!haveCurrent_) return ReadStatus::Unsupported("the film holds no picture that can be decoded");
    return Convert(out);
  }

 private:
  // The times of every picture (demuxer only), for the frame count.
  ReadStatus ScanTimes() {
    std::vector<double> times;
    double end = -HUGE_VAL;
    if (ReadStatus status = ReadPictureTimes(times, end); !status) return status;
    start_ = times.front();
    NoteShortfall(times.size(), end);
    if (IsConstantRate(times)) {
      const double frames = (end - start_) * rate_;
      const double rounded = std::floor(frames + 0.5);
      const double count = std::abs(frames - rounded) < 0.01 ? rounded : std::ceil(frames);
      if (count > kMaxFrames) {
        return ReadStatus::OutOfMemory("the film holds too many frames");
      }
      info_.frameCount = count >= 1 ? static_cast<uint32_t>(count) : 1;
    } else {
      // Each picture is a frame shown for its own time; the rate reported is the average.
      pictureTimes_ = times;
      info_.frameCount = static_cast<uint32_t>(times.size());
      for (size_t i = 0; i < times.size(); ++i) {
        const double next = i + 1 < times.size() ? times[i + 1] : std::max(end, times[i] + 1e-5);
        info_.frameDelays.push_back(static_cast<uint32_t>(std::clamp<long long>(std::llround((next - times[i]) * 100000), 1, 100000000)));
      }
      if (end > start_) rate_ = times.size() / (end - start_);
    }
    // The demuxer starts afresh (a plain reopen is the surest rewind).
    return Reopen();
  }

  // The input opened afresh over the same bytes.
  ReadStatus Reopen() {
    input_.reset();
    platform::ReadResult<std::unique_ptr<AvInput>> opened = AvInput::Open(bytes_);
    if (!opened) return opened.status();
    input_ = opened.take();
    return ReadStatus::Ok();
  }

  // A film cut off (a download that stopped, a copy that failed) still has
  // the container's promise of its length: its pictures end before it.
  void NoteShortfall(size_t pictures, double end) {
    const AVStream* s = input_->format()->streams[stream_];
    char text[160];
    if (s->nb_frames > 0 && static_cast<uint64_t>(s->nb_frames) > pictures) {
      std::snprintf(text, sizeof text, "ends before its container says it should: %zu of its %lld pictures are there",
                    pictures, static_cast<long long>(s->nb_frames));
      info_.shortfall = text;
      return;
    }
    if (s->duration <= 0) return;
    const double first = s->start_time != AV_NOPTS_VALUE ? s->start_time * timeBase_ : start_;
    const double promisedSeconds = s->duration * timeBase_;
    if (end >= first + promisedSeconds - 1.0 / rate_) return;
    const auto ms = [](double seconds) { return static_cast<uint64_t>(std::max(0.0, seconds) * 1000); };
    info_.shortfall = "ends before its container says it should: " + qel::GetElapsedTime(ms(end - first)) + " of " +
                      qel::GetElapsedTime(ms(promisedSeconds)) + " are there";
  }

  // The sorted, distinct times of the video stream's packets and the end of
  // the last one.
  ReadStatus ReadPictureTimes(std::vector<double>& times, double& end) {
    const qel::media::ReadingLimit limit;
    auto packet = qel::media::NewPacket();
    AVFormatContext* f = input_->format();
    const double fallbackDuration = 1.0 / rate_;
    for (;;) {
      const int got = av_read_frame(f, packet.get());
      if (got < 0) break;
      if (packet->stream_index == stream_) {
        int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        double at = ts != AV_NOPTS_VALUE ? ts * timeBase_ : times.size() * fallbackDuration;
        double duration = packet->duration > 0 ? packet->duration * timeBase_ : fallbackDuration;
        times.push_back(at);
        end = std::max(end, at + duration);
        if (times.size() > kMaxFrames) {
          av_packet_unref(packet.get());
          return ReadStatus::OutOfMemory("the film holds too many pictures");
        }
      }
      av_packet_unref(packet.get());
    }
    if (times.empty()) {
      return ReadStatus::Unsupported("the film's video stream holds no pictures");
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end(), [](double a, double b) { return b - a < 1e-6; }), times.end());
    return ReadStatus::Ok();
  }

  // A constant rate when every picture lies within a tenth of a frame of its
  // place on the rate's grid, and the grid is not mostly empty.
  bool IsConstantRate(const std::vector<double>& times) const {
    for (double t : times) {
      const double k = (t - start_) * rate_;
      if (std::abs(k - std::floor(k + 0.5)) > 0.1) return false;
    }
    return !(times.size() > 1 && (times.size() - 1) * 1.5 < (times.back() - start_) * rate_);
  }

  double DueTime(uint32_t index) const {
    return pictureTimes_.empty() ? start_ + index / rate_ : pictureTimes_[index];
  }

  ReadStatus OpenDecoder() {
    platform::ReadResult<qel::media::CodecContextPtr> decoder = qel::media::OpenStreamDecoder(*input_, stream_, kDecoderThreads);
    if (!decoder) return decoder.status();
    decoder_ = decoder.take();
    packet_ = qel::media::NewPacket();
    current_ = qel::media::NewFrame();
    pending_ = qel::media::NewFrame();
    if (!packet_ || !current_ || !pending_) return ReadStatus::OutOfMemory("out of memory");
    return ReadStatus::Ok();
  }

  // The next decoded picture into pending_ (havePending_ set); ok without one at the end.
  ReadStatus ReceiveNext() {
    const qel::media::ReadingLimit limit;
    for (;;) {
      const int got = avcodec_receive_frame(decoder_.get(), pending_.get());
      if (got == 0) {
        const int64_t ts = pending_->best_effort_timestamp != AV_NOPTS_VALUE ? pending_->best_effort_timestamp : pending_->pts;
        pendingTime_ = ts != AV_NOPTS_VALUE ? ts * timeBase_ : (haveCurrent_ ? currentTime_ + 1.0 / rate_ : start_);
        pendingBytes_ = static_cast<uint32_t>(std::max(0, pending_->pkt_size));
        havePending_ = true;
        return ReadStatus::Ok();
      }
      if (got == AVERROR_EOF) return ReadStatus::Ok();
      if (got != AVERROR(EAGAIN)) {
        return ReadStatus::Corrupt("a picture cannot be decoded (" + qel::media::AvErrorText(got) + ")");
      }
      if (draining_) return ReadStatus::Ok();
      // Feed the decoder its next packet; damaged packets are skipped, as players do.
      for (;;) {
        int sent = 0;
        const qel::media::Feed fed = qel::media::FeedNextPacket(*input_, stream_, decoder_.get(), packet_.get(), &sent);
        if (fed == qel::media::Feed::kEnd) draining_ = true;
        if (fed != qel::media::Feed::kRefused) break;
        if (++damaged_ > kMaxFrames) {
          return ReadStatus::Corrupt("the film's pictures cannot be decoded (" + qel::media::AvErrorText(sent) + ")");
        }
      }
    }
  }

  ReadStatus SeekTo(double due) {
    const qel::media::ReadingLimit limit;
    const AVStream* s = input_->format()->streams[stream_];
    const int64_t target = static_cast<int64_t>(std::floor(due / timeBase_));
    avcodec_flush_buffers(decoder_.get());
    haveCurrent_ = havePending_ = draining_ = false;
    if (av_seek_frame(input_->format(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0) {
      // Without a usable index: read from the start again.
      if (ReadStatus status = Reopen(); !status) return status;
      return OpenDecoder();
    }
    (void)s;
    return ReadStatus::Ok();
  }

  ReadStatus Convert(DecodedFrame& out) {
    out.width = info_.width;
    out.height = info_.height;
    out.indexed = false;
    out.sourceBytes = currentBytes_;
    out.delay10us = 0;
    const size_t bytes = static_cast<size_t>(info_.width) * info_.height * 3;
    out.pixels.resize(bytes);
    const AVFrame* fr = current_.get();
    if (fr->width <= 0 || fr->height <= 0 || fr->format < 0) {
      return ReadStatus::Corrupt("a picture has no usable size");
    }
    // A picture of another size than the stream's is scaled to it.
    sws_.reset(sws_getCachedContext(sws_.release(), fr->width, fr->height, static_cast<AVPixelFormat>(fr->format),
                                    info_.width, info_.height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND,
                                    nullptr, nullptr, nullptr));
    if (!sws_) {
      return ReadStatus::Unsupported("a picture's pixel format cannot be converted");
    }
    uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {info_.width * 3, 0, 0, 0};
    sws_scale(sws_.get(), fr->data, fr->linesize, 0, fr->height, planes, strides);
    return ReadStatus::Ok();
  }

  std::shared_ptr<ByteSource> bytes_;
  std::unique_ptr<AvInput> input_;
  qel::media::CodecContextPtr decoder_;
  qel::media::PacketPtr packet_;
  qel::media::FramePtr current_, pending_;
  std::unique_ptr<SwsContext, SwsFree> sws_;
  int stream_ = -1;
  double rate_ = kDefaultRate;
  double timeBase_ = 0;
  double start_ = 0;
  std::vector<double> pictureTimes_;  // a variable rate: each picture's time
  bool haveCurrent_ = false, havePending_ = false, draining_ = false;
  double currentTime_ = 0, pendingTime_ = 0;
  uint32_t currentBytes_ = 0, pendingBytes_ = 0;
  uint64_t damaged_ = 0;
};

}  // namespace

DecoderResult OpenFilm(std::unique_ptr<ByteSource> s) {
  auto d = std::make_unique<FilmDecoder>();
  if (ReadStatus status = d->Open(std::move(s)); !status) return status;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
