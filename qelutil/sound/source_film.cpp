// The sound of films and sound files through libavformat and libavcodec
// (AAC, MP3, Opus, Vorbis, FLAC, AC-3, PCM of any layout ...), converted with
// libswresample to interleaved floats: more than two channels are mixed down
// to stereo, and a rate or channel count the sound switches ask for is made
// here, so the reader's own resampler has nothing left to do.

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "qelutil/media/av_input.h"
#include "qelutil/sound/sound_source.h"

namespace qel::sound {
namespace {

using platform::ReadStatus;

constexpr int kMaxRate = 0xFFFFFF;

struct SwrFree {
  void operator()(SwrContext* c) const { swr_free(&c); }
};

class FilmSoundSource final : public SoundSource {
 public:
  ReadStatus Open(std::unique_ptr<ByteSource> bytes, uint32_t nth, uint32_t rate, uint32_t channels) {
    platform::ReadResult<std::unique_ptr<qel::media::AvInput>> input = qel::media::AvInput::Open(std::move(bytes));
    if (!input) return input.status();
    input_ = input.take();
    // nth counts from 1, and both 0 and 1 ask FindStream for the first audio stream.
    stream_ = input_->FindStream(AVMEDIA_TYPE_AUDIO, nth > 0 ? static_cast<int>(nth - 1) : 0);
    if (stream_ < 0) {
      // The message names the stream number only when one past the first was asked for.
      return ReadStatus::Unsupported(nth > 1 ? "the file has no sound stream " + std::to_string(nth)
                                             : "the file holds no sound");
    }
    platform::ReadResult<qel::media::CodecContextPtr> decoder = qel::media::OpenStreamDecoder(*input_, stream_, 1);
    if (!decoder) return decoder.status();
    decoder_ = decoder.take();
    const AVCodecContext* c = decoder_.get();
    if (c->sample_rate <= 0 || c->sample_rate > kMaxRate || c->ch_layout.nb_channels <= 0) {
      return ReadStatus::Corrupt("the sound gives an impossible sample rate or channel count");
    }
    const AVFormatContext* f = input_->format();
    kindName_ = f->iformat->long_name ? f->iformat->long_name : f->iformat->name;
    // A caller's rate or channel count of 0 keeps the file's own. Channels are then capped at 2,
    // so 6-channel sound gives 2 and mono gives 1.
    format_.rate = rate ? rate : static_cast<uint32_t>(c->sample_rate);
    format_.channels = channels ? channels : (c->ch_layout.nb_channels >= 2 ? 2 : 1);
    const AVSampleFormat sf = c->sample_fmt;
    // Only the unsigned 8-bit sample formats report 8 bits; every other format, float and 32-bit
    // included, reports 16. Read delivers floats either way.
    format_.bits = (sf == AV_SAMPLE_FMT_U8 || sf == AV_SAMPLE_FMT_U8P) ? 8 : 16;
    packet_ = qel::media::NewPacket();
    frame_ = qel::media::NewFrame();
    if (!packet_ || !frame_) return ReadStatus::OutOfMemory("out of memory");
    return ReadStatus::Ok();
  }

  // Fills out with interleaved frames of format_.channels floats. It drains ready_ first and calls
  // Refill only when ready_ is used up. After an end or an error, finished_ makes every later call
  // return only what is still left in ready_, then 0.
  size_t Read(float* out, size_t frames) override {
    size_t done = 0;
    while (done < frames) {
      if (readyAt_ < ready_.size()) {
        // Counts whole frames only: with 2 channels, 10 floats left and 8 frames wanted, take =
        // min(8, 5) = 5.
        const size_t take = std::min(frames - done, (ready_.size() - readyAt_) / format_.channels);
        std::copy_n(ready_.data() + readyAt_, take * format_.channels, out + done * format_.channels);
        readyAt_ += take * format_.channels;
        done += take;
        continue;
      }
      if (finished_ || !Refill()) {
        finished_ = true;
        break;
      }
    }
    return done;
  }

 private:
  // Converts `frame` (or, with null, what the resampler still holds) into ready_.
  bool Resample(const AVFrame* frame) {
    // The resampler is built for the first frame, and built again whenever the rate, sample format
    // or channel layout differs from the input it was built for.
    if (frame && (!swr_ || frame->sample_rate != inRate_ || frame->format != inFormat_ ||
                  av_channel_layout_compare(&frame->ch_layout, &inLayout_) != 0)) {
      if (!SetUpResampler(frame)) return false;
    }
    // A flush before any frame was seen has no resampler and yields nothing.
    if (!swr_) return true;
    const int inSamples = frame ? frame->nb_samples : 0;
    // The estimate covers what the resampler still buffers, plus a margin of 32 frames.
    const int capacity = swr_get_out_samples(swr_.get(), inSamples) + 32;
    if (capacity <= 0) return true;
    ready_.resize(static_cast<size_t>(capacity) * format_.channels);
    readyAt_ = 0;
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(ready_.data())};
    // A null input with 0 samples drains what the resampler still holds.
    const int made = swr_convert(swr_.get(), planes, capacity, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                 inSamples);
    if (made < 0) {
      error_ = "the sound cannot be converted (" + qel::media::AvErrorText(made) + ")";
      return false;
    }
    // Shrinks ready_ to the frames actually made. This can be 0 while the resampler buffers input,
    // and Refill then keeps decoding.
    ready_.resize(static_cast<size_t>(made) * format_.channels);
    return true;
  }

  bool SetUpResampler(const AVFrame* frame) {
    if (frame->sample_rate <= 0 || frame->sample_rate > kMaxRate || frame->ch_layout.nb_channels <= 0) {
      error_ = "the sound changes to an impossible sample rate or channel count";
      return false;
    }
    // What the old resampler still held is lost with a change of layout; such changes are rare.
    swr_.reset();
    AVChannelLayout outLayout;
    // The default layout for 1 or 2 channels; wider input is mixed down into it by the resampler.
    av_channel_layout_default(&outLayout, static_cast<int>(format_.channels));
    SwrContext* s = nullptr;
    if (swr_alloc_set_opts2(&s, &outLayout, AV_SAMPLE_FMT_FLT, static_cast<int>(format_.rate), const_cast<AVChannelLayout*>(&frame->ch_layout),
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        !s) {
      error_ = "the sound cannot be converted";
      return false;
    }
    swr_.reset(s);
    // The best of libswresample's own filters for rate changes.
    av_opt_set_int(s, "filter_size", 64, 0);
    av_opt_set_int(s, "phase_shift", 14, 0);
    av_opt_set_double(s, "cutoff", 0.97, 0);
    if (swr_init(s) < 0) {
      error_ = "the sound cannot be converted";
      swr_.reset();
      return false;
    }
    // Remembered so that Resample can detect a change. The old layout is released before the copy
    // replaces it.
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
    av_channel_layout_uninit(&inLayout_);
    av_channel_layout_copy(&inLayout_, &frame->ch_layout);
    return true;
  }

  // Decodes until some sound is ready; false at the end or on an error.
  bool Refill() {
    const qel::media::ReadingLimit limit;
    // An empty ready_ keeps the loop below running until at least one converted frame exists.
    ready_.clear();
    readyAt_ = 0;
    while (ready_.empty()) {
      const int got = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (got == 0) {
        const bool ok = Resample(frame_.get());
        av_frame_unref(frame_.get());
        if (!ok) return false;
        continue;
      }
      // At the end, the resampler is flushed. The result is true only if that flush produced
      // sound, and finished_ is already set so that Read stops once this sound is used up.
      if (got == AVERROR_EOF) {
        finished_ = true;
        return Resample(nullptr) && !ready_.empty();
      }
      // Any error other than EAGAIN, which asks for another packet, stops the reading.
      if (got != AVERROR(EAGAIN)) {
        error_ = "the sound cannot be decoded (" + qel::media::AvErrorText(got) + ")";
        return false;
      }
      // A damaged packet is skipped, as players do.
      while (qel::media::FeedNextPacket(*input_, stream_, decoder_.get(), packet_.get()) == qel::media::Feed::kRefused) {
      }
    }
    return true;
  }

  std::unique_ptr<qel::media::AvInput> input_;
  qel::media::CodecContextPtr decoder_;
  qel::media::PacketPtr packet_;
  qel::media::FramePtr frame_;
  std::unique_ptr<SwrContext, SwrFree> swr_;
  // Index of the chosen audio stream in the input.
  int stream_ = -1;
  // These describe the input the current resampler was built for; an inFormat_ of -1 matches no
  // real frame.
  int inRate_ = 0, inFormat_ = -1;
  AVChannelLayout inLayout_{};
  std::vector<float> ready_;
  // Position within ready_, counted in floats, not frames.
  size_t readyAt_ = 0;
  bool finished_ = false;

 public:
  // Frees whatever av_channel_layout_copy placed in inLayout_.
  ~FilmSoundSource() override { av_channel_layout_uninit(&inLayout_); }
};

}  // namespace

SourceResult OpenFilmSource(std::unique_ptr<ByteSource> bytes, uint32_t nth, uint32_t rate, uint32_t channels) {
  if (!bytes) return ReadStatus::Unsupported("the file cannot be opened");
  auto s = std::make_unique<FilmSoundSource>();
  // On failure the status from Open is returned and the half-opened source is dropped.
  if (ReadStatus status = s->Open(std::move(bytes), nth, rate, channels); !status) return status;
  return SourceResult(std::move(s));
}

}  // namespace qel::sound
