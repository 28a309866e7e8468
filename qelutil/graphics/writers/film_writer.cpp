/*
 * Encodes frames, with optional sound, into a Matroska, MP4 or WebM film through libavformat. It
 * takes the muxer, video encoder and audio encoder names from tables indexed by the kind. The
 * muxer writes into an OutputFile through custom IO callbacks that track their own position.
 * Nothing is built until the first Frame, when Start opens the streams using the quality and sound
 * set before then. Each Frame converts and encodes the picture, then pulls source sound up to that
 * frame's end time, resamples it into a FIFO and encodes whole audio frames. Finish flushes both
 * encoders, writes the trailer and keeps or discards the file.
 */
#include "qelutil/graphics/writers/film_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "qelutil/graphics/writers/output_file.h"
#include "qelutil/media/av_input.h"

namespace qel::graphics {
namespace {

// The buffer handed to avio; once the context exists, IoFree releases it.
constexpr int kIoBufferBytes = 256 * 1024;
// The most sample frames asked of the sound reader in one call.
constexpr size_t kSoundPullFrames = 4096;

struct FormatFree {
  void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct IoFree {
  void operator()(AVIOContext* io) const {
    // avio may replace its buffer, so the buffer is freed through the context's own pointer.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct SwsFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrFree {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

class AvFilmWriter final : public FilmWriter {
 public:
  // rate_ is frames per second as num/den; MakeFilmWriter has checked that both fit in int.
  AvFilmWriter(FilmKind kind, const WriterSetup& setup, uint32_t num, uint32_t den)
      : kind_(kind), setup_(setup), rate_{static_cast<int>(num), static_cast<int>(den)} {}

  bool Create(std::string& error) {
    if (!out_.Create(setup_.path)) {
      error = "the file cannot be created";
      return false;
    }
    return true;
  }

  // Start reads quality_, so only a call made before the first frame has any effect.
  void SetQuality(int quality) override { quality_ = std::clamp(quality, 1, 100); }
  void SetSound(FilmSound sound) override { sound_ = std::move(sound); }
  const std::string& error() const override { return error_; }

  bool Frame(const StillPicture& picture, uint32_t) override {
    if (failed_) return false;
    // Start sets started_ first, so a failed Start is never retried, and failed_ turns every later
    // Frame into a no-op.
    if (!started_ && !Start()) return Failed();
    if (!PutPicture(picture)) return Failed();
    ++frames_;
    // The sound up to the end of this frame goes in beside it.
    const double until = static_cast<double>(frames_) * rate_.den / rate_.num;
    if (!FeedSound(until)) return Failed();
    return true;
  }

  bool Finish(bool keep) override {
    if (!keep || failed_ || !started_) {
      out_.Discard();
      // Returns true when the caller chose to drop the film. Returns false when keeping was asked
      // but the writer failed or never got a frame.
      return !keep;
    }
    // The order matters: flush the video encoder, read the rest of the sound (HUGE_VAL has no
    // limit), drain the FIFO with padding, then flush the audio encoder. Only then is the trailer
    // written.
    bool ok = EncodeVideo(nullptr) && FeedSound(HUGE_VAL) && DrainSoundFifo(true) &&
              (!audio_ || EncodeAudio(nullptr));
    if (ok) {
      const int trailer = av_write_trailer(format_.get());
      if (trailer < 0) ok = Fail("the film cannot be finished (" + qel::media::AvErrorText(trailer) + ")");
    }
    // Pushes what avio still buffers through WritePacket before the file is finished.
    if (io_) avio_flush(io_.get());
    if (!ok || out_.failed() || !out_.Finish() || !out_.Commit()) {
      out_.Discard();
      return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    // Only the first reason is kept; later failures do not overwrite it.
    if (error_.empty()) error_ = why;
    failed_ = true;
    return false;
  }
  // Used where the callee has already recorded its own reason through Fail.
  bool Failed() {
    failed_ = true;
    return false;
  }

  static int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<AvFilmWriter*>(opaque);
    // Writes go to position_, not the end, because the muxer may seek back through SeekOutput to
    // rewrite earlier bytes.
    self->out_.WriteAt(self->position_, data, static_cast<size_t>(size));
    self->position_ += static_cast<uint64_t>(size);
    return self->out_.failed() ? AVERROR(EIO) : size;
  }
  static int64_t SeekOutput(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<AvFilmWriter*>(opaque);
    // AVSEEK_SIZE asks only for the total size and does not move the position.
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(self->out_.size());
    int64_t at = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: break;
      case SEEK_CUR: at = static_cast<int64_t>(self->position_) + offset; break;
      case SEEK_END: at = static_cast<int64_t>(self->out_.size()) + offset; break;
      default: return AVERROR(EINVAL);
    }
    // Seeking past the end is allowed; the next write fills from there.
    if (at < 0) return AVERROR(EINVAL);
    self->position_ = static_cast<uint64_t>(at);
    return at;
  }

  // The container, the streams and the header: at the first frame, once the
  // sound and quality are known.
  bool Start() {
    started_ = true;
    // The order of this table must match the encoder tables in OpenVideo and OpenAudio, since all
    // are indexed by kind_.
    static const char* const kMuxers[] = {"matroska", "mp4", "webm"};
    AVFormatContext* f = nullptr;
    if (avformat_alloc_output_context2(&f, nullptr, kMuxers[static_cast<int>(kind_)], nullptr) < 0 || !f)
      return Fail("the container cannot be made");
    format_.reset(f);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return Fail("out of memory");
    // The write flag is 1 and no read callback is given. `this` is the opaque pointer through
    // which the static callbacks reach the writer.
    io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &AvFilmWriter::WritePacket,
                                 &AvFilmWriter::SeekOutput));
    if (!io_) {
      // Until avio_alloc_context succeeds, the buffer is still owned here.
      av_free(buffer);
      return Fail("out of memory");
    }
    f->pb = io_.get();
    f->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!OpenVideo()) return false;
    // Without a reader or with no rate or channels, the film has no sound stream; audio_ stays
    // null, which FeedSound and DrainSoundFifo check.
    if (sound_.read && sound_.rate > 0 && sound_.channels > 0 && !OpenAudio()) return false;
    const int header = avformat_write_header(f, nullptr);
    if (header < 0) return Fail("the film's header cannot be written (" + qel::media::AvErrorText(header) + ")");
    return true;
  }

  bool OpenVideo() {
    const char* names[] = {"ffv1", "libx264", "libvpx-vp9"};
    const AVCodec* codec = avcodec_find_encoder_by_name(names[static_cast<int>(kind_)]);
    if (!codec) return Fail(std::string("this system's libavcodec has no ") + names[static_cast<int>(kind_)] + " encoder");
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_) return Fail("out of memory");
    AVCodecContext* c = video_.get();
    const bool lossless = kind_ == FilmKind::kMatroska;
    // H.264 and VP9 in 4:2:0 need even sizes; the padding repeats the edge.
    codedWidth_ = lossless ? setup_.width : (setup_.width + 1) & ~1;
    codedHeight_ = lossless ? setup_.height : (setup_.height + 1) & ~1;
    c->width = codedWidth_;
    c->height = codedHeight_;
    // The time base is the inverse of the frame rate, so a pts counts frames.
    c->time_base = AVRational{rate_.den, rate_.num};
    c->framerate = rate_;
    c->sample_aspect_ratio = AVRational{1, 1};
    c->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    c->thread_count = 2;
    if (!lossless) {
      c->colorspace = AVCOL_SPC_SMPTE170M;
      c->color_primaries = AVCOL_PRI_SMPTE170M;
      c->color_trc = AVCOL_TRC_SMPTE170M;
      c->color_range = AVCOL_RANGE_MPEG;
    }
    // Some muxers need the codec's setup data in the file header, not in the stream.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = VideoEncoderOptions(c);
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (opened < 0) return Fail("the video encoder cannot be opened (" + qel::media::AvErrorText(opened) + ")");
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_) return Fail("out of memory");
    videoStream_->time_base = c->time_base;
    videoStream_->avg_frame_rate = rate_;
    avcodec_parameters_from_context(videoStream_->codecpar, c);
    return MakePictureBuffers(lossless);
  }

  // The encoder's settings: FFV1 level 3 with checked slices, or a constant
  // quality for H.264 and VP9 from --quality.
  AVDictionary* VideoEncoderOptions(AVCodecContext* c) const {
    AVDictionary* options = nullptr;
    const int q = quality_;
    if (kind_ == FilmKind::kMatroska) {
      av_dict_set(&options, "level", "3", 0);
      av_dict_set(&options, "slices", "4", 0);
      av_dict_set(&options, "slicecrc", "1", 0);
      // A GOP of 1 makes every frame a key frame.
      c->gop_size = 1;
    } else if (kind_ == FilmKind::kMp4) {
      // crf 51 (worst) at quality 1 to crf 1 at 100; 0 would be a lossless profile few players take.
      const int crf = std::clamp(static_cast<int>(std::lround(51.0 * (100 - q) / 99.0)), 1, 51);
      av_dict_set_int(&options, "crf", crf, 0);
      av_dict_set(&options, "preset", "medium", 0);
      av_dict_set(&options, "profile", "high", 0);
    } else {
      // q = 50 gives lround(63 × 50 / 99) = 32. A bit rate of 0 leaves the quality to crf alone.
      const int crf = std::clamp(static_cast<int>(std::lround(63.0 * (100 - q) / 99.0)), 0, 63);
      av_dict_set_int(&options, "crf", crf, 0);
      c->bit_rate = 0;
      av_dict_set(&options, "deadline", "good", 0);
      av_dict_set(&options, "cpu-used", "4", 0);
      av_dict_set(&options, "row-mt", "1", 0);
    }
    return options;
  }

  // The frame handed to the encoder and, for 4:2:0 output, the converter
  // from RGB and its padded RGB picture.
  bool MakePictureBuffers(bool lossless) {
    const AVCodecContext* c = video_.get();
    picture_ = qel::media::NewFrame();
    if (!picture_) return Fail("out of memory");
    picture_->format = c->pix_fmt;
    picture_->width = c->width;
    picture_->height = c->height;
    // The frame buffer is allocated once and reused; PutPicture makes it writable before each fill
    // because the encoder may still hold a reference to it.
    if (av_frame_get_buffer(picture_.get(), 0) < 0) return Fail("out of memory");
    if (!lossless) {
      // Input and output sizes are the same; only the pixel format changes, and the padded size
      // keeps the edge repeats.
      sws_.reset(sws_getContext(codedWidth_, codedHeight_, AV_PIX_FMT_RGB24, codedWidth_, codedHeight_,
                                AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                nullptr, nullptr));
      if (!sws_) return Fail("the pictures cannot be converted");
      rgb_.resize(static_cast<size_t>(codedWidth_) * codedHeight_ * 3);
    }
    return true;
  }

  bool OpenAudio() {
    const char* names[] = {"flac", "aac", "libopus"};
    const AVCodec* codec = avcodec_find_encoder_by_name(names[static_cast<int>(kind_)]);
    if (!codec) return Fail(std::string("this system's libavcodec has no ") + names[static_cast<int>(kind_)] + " encoder");
    audio_.reset(avcodec_alloc_context3(codec));
    if (!audio_) return Fail("out of memory");
    AVCodecContext* c = audio_.get();
    // Sound with more than two channels is mixed down to stereo by the resampler.
    const int channels = sound_.channels >= 2 ? 2 : 1;
    av_channel_layout_default(&c->ch_layout, channels);
    int rate = static_cast<int>(sound_.rate);
    if (kind_ == FilmKind::kWebm) rate = 48000;
    // For example, 22000 becomes 22050, and anything above 96000 becomes 96000.
    if (kind_ == FilmKind::kMp4) rate = AacRate(rate);
    c->sample_rate = rate;
    c->sample_fmt = kind_ == FilmKind::kMatroska ? AV_SAMPLE_FMT_S16 : kind_ == FilmKind::kMp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    c->time_base = AVRational{1, rate};
    if (kind_ == FilmKind::kMp4) c->bit_rate = channels == 2 ? 192000 : 96000;
    if (kind_ == FilmKind::kWebm) c->bit_rate = channels == 2 ? 128000 : 64000;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(c, codec, nullptr);
    if (opened < 0) return Fail("the sound encoder cannot be opened (" + qel::media::AvErrorText(opened) + ")");
    audioStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!audioStream_) return Fail("out of memory");
    audioStream_->time_base = c->time_base;
    avcodec_parameters_from_context(audioStream_->codecpar, c);
    // The encoder's fixed frame size, or 4096 when it takes any size or reports none.
    frameSamples_ = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0 ? 4096 : c->frame_size;
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, static_cast<int>(sound_.channels));
    SwrContext* s = nullptr;
    // Converts the source's interleaved S16 at its own rate and default layout into the encoder's
    // format, rate and layout.
    if (swr_alloc_set_opts2(&s, &c->ch_layout, c->sample_fmt, rate, &inLayout, AV_SAMPLE_FMT_S16,
                            static_cast<int>(sound_.rate), 0, nullptr) < 0 || !s)
      return Fail("the sound cannot be converted");
    swr_.reset(s);
    // A longer filter and finer phase steps than the resampler's defaults.
    av_opt_set_int(s, "filter_size", 64, 0);
    av_opt_set_int(s, "phase_shift", 14, 0);
    if (swr_init(s) < 0) return Fail("the sound cannot be converted");
    // Starts at two frames' worth; av_audio_fifo_write grows it when needed.
    fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, channels, frameSamples_ * 2));
    soundFrame_ = qel::media::NewFrame();
    if (!fifo_ || !soundFrame_) return Fail("out of memory");
    return true;
  }

  // The nearest rate AAC takes at or above the sound's own.
  static int AacRate(int rate) {
    static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
    for (int r : kRates)
      if (r >= rate) return r;
    return 96000;
  }

  bool PutPicture(const StillPicture& p) {
    if (av_frame_make_writable(picture_.get()) < 0) return Fail("out of memory");
    const int w = setup_.width, h = setup_.height;
    auto rgbAt = [&](int x, int y, uint8_t* to) {
      const uint8_t* row = p.pixels + static_cast<size_t>(y) * p.stride;
      // Indexed pixels are looked up as 3-byte palette entries.
      if (p.indexed) std::memcpy(to, p.palette + row[x] * 3, 3);
      else std::memcpy(to, row + static_cast<size_t>(x) * 3, 3);
    };
    if (kind_ == FilmKind::kMatroska) {
      for (int y = 0; y < h; ++y) {
        uint8_t* to = picture_->data[0] + static_cast<ptrdiff_t>(y) * picture_->linesize[0];
        for (int x = 0; x < w; ++x, to += 4) {
          uint8_t rgb[3];
          rgbAt(x, y, rgb);
          to[0] = rgb[2];
          to[1] = rgb[1];
          to[2] = rgb[0];
          to[3] = 0;
        }
      }
    } else {
      // Padding: the last column and row repeated.
      for (int y = 0; y < codedHeight_; ++y) {
        uint8_t* to = rgb_.data() + static_cast<size_t>(y) * codedWidth_ * 3;
        // Padding repeats the edge: with width 101 coded as 102, column 101 reads column 100.
        const int sy = std::min(y, h - 1);
        for (int x = 0; x < codedWidth_; ++x) rgbAt(std::min(x, w - 1), sy, to + static_cast<size_t>(x) * 3);
      }
      const uint8_t* planes[1] = {rgb_.data()};
      const int strides[1] = {codedWidth_ * 3};
      sws_scale(sws_.get(), planes, strides, 0, codedHeight_, picture_->data, picture_->linesize);
    }
    // frames_ is counted up only after this, so the first picture has pts 0.
    picture_->pts = frames_;
    return EncodeVideo(picture_.get());
  }

  bool Drain(AVCodecContext* c, AVStream* stream) {
    auto packet = qel::media::NewPacket();
    if (!packet) return Fail("out of memory");
    for (;;) {
      const int got = avcodec_receive_packet(c, packet.get());
      // EAGAIN means the encoder wants more input and EOF means it is fully flushed; both end the
      // drain normally.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Fail("the encoder failed (" + qel::media::AvErrorText(got) + ")");
      // The muxer may have changed the stream's time base in avformat_write_header, so timestamps
      // are rescaled.
      av_packet_rescale_ts(packet.get(), c->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(format_.get(), packet.get());
      if (written < 0) return Fail("the film cannot be written (" + qel::media::AvErrorText(written) + ")");
    }
  }

  bool EncodeVideo(const AVFrame* frame) {
    const int sent = avcodec_send_frame(video_.get(), frame);
    // Flushing an encoder that is already flushed returns EOF, which is not treated as an error.
    if (sent < 0 && !(frame == nullptr && sent == AVERROR_EOF)) return Fail("the video encoder failed (" + qel::media::AvErrorText(sent) + ")");
    return Drain(video_.get(), videoStream_);
  }

  bool EncodeAudio(const AVFrame* frame) {
    const int sent = avcodec_send_frame(audio_.get(), frame);
    if (sent < 0 && !(frame == nullptr && sent == AVERROR_EOF)) return Fail("the sound encoder failed (" + qel::media::AvErrorText(sent) + ")");
    return Drain(audio_.get(), audioStream_);
  }

  // Reads the sound up to `untilSeconds` of the source, converts it and encodes whole frames.
  bool FeedSound(double untilSeconds) {
    if (!audio_ || soundEnded_) return true;
    // Counted in source sample frames: 0.1001 s at 44100 Hz is 4414.41.
    const double untilSamples = untilSeconds * sound_.rate;
    std::vector<int16_t> pcm(kSoundPullFrames * sound_.channels);
    while (!soundEnded_ && static_cast<double>(soundRead_) < untilSamples) {
      // At most 4096 and at least 1, rounded up: with 4410 read and 4414.41 wanted, it asks for 5.
      const size_t want = static_cast<size_t>(std::min<double>(kSoundPullFrames, std::max(1.0, std::ceil(untilSamples - soundRead_))));
      const size_t got = sound_.read(pcm.data(), want);
      // The reader returns 0 both at the end and on failure; the optional `failed` callback tells
      // the two apart.
      if (got == 0) {
        soundEnded_ = true;
        if (sound_.failed && sound_.failed()) return Fail("the sound cannot be read");
        // What the resampler still holds.
        if (!Convert(nullptr, 0)) return false;
        break;
      }
      soundRead_ += got;
      if (!Convert(pcm.data(), got)) return false;
    }
    return DrainSoundFifo(false);
  }

  bool Convert(const int16_t* pcm, size_t frames) {
    // The resampler's estimate of its output, plus a margin of 64 samples.
    const int capacity = swr_get_out_samples(swr_.get(), static_cast<int>(frames)) + 64;
    std::vector<uint8_t*> planes(2, nullptr);
    AVFrame* tmp = soundFrame_.get();
    av_frame_unref(tmp);
    tmp->format = audio_->sample_fmt;
    tmp->nb_samples = capacity;
    av_channel_layout_copy(&tmp->ch_layout, &audio_->ch_layout);
    if (av_frame_get_buffer(tmp, 0) < 0) return Fail("out of memory");
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pcm)};
    const int made = swr_convert(swr_.get(), tmp->extended_data, capacity, pcm ? in : nullptr, static_cast<int>(frames));
    if (made < 0) return Fail("the sound cannot be converted");
    if (made > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(tmp->extended_data), made) < made)
      return Fail("out of memory");
    av_frame_unref(tmp);
    return true;
  }

  // Encodes whole frames from the FIFO; with `last`, the rest too (padded
  // with silence for encoders that take only whole frames).
  bool DrainSoundFifo(bool last) {
    if (!audio_) return true;
    for (;;) {
      const int have = av_audio_fifo_size(fifo_.get());
      // Unless `last` is set, a partial frame waits for more sound.
      if (have == 0 || (have < frameSamples_ && !last)) return true;
      const int take = std::min(have, frameSamples_);
      const bool smallLast = audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
      AVFrame* fr = soundFrame_.get();
      av_frame_unref(fr);
      fr->format = audio_->sample_fmt;
      // With a 4096-sample frame, 1000 samples left and no small-last-frame support, a 4096-sample
      // frame is sent, and the silence set next fills its last 3096 samples.
      fr->nb_samples = take < frameSamples_ && !smallLast ? frameSamples_ : take;
      av_channel_layout_copy(&fr->ch_layout, &audio_->ch_layout);
      fr->sample_rate = audio_->sample_rate;
      if (av_frame_get_buffer(fr, 0) < 0) return Fail("out of memory");
      av_samples_set_silence(fr->extended_data, 0, fr->nb_samples, fr->ch_layout.nb_channels,
                             static_cast<AVSampleFormat>(fr->format));
      if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(fr->extended_data), take) < take)
        return Fail("the sound cannot be read");
      // pts counts output samples, padding included.
      fr->pts = soundPts_;
      soundPts_ += fr->nb_samples;
      const bool ok = EncodeAudio(fr);
      av_frame_unref(fr);
      if (!ok) return false;
    }
  }

  FilmKind kind_;
  WriterSetup setup_;
  AVRational rate_;
  int quality_ = kFilmQualityDefault;
  FilmSound sound_;
  OutputFile out_;
  uint64_t position_ = 0;
  std::unique_ptr<AVFormatContext, FormatFree> format_;
  std::unique_ptr<AVIOContext, IoFree> io_;
  qel::media::CodecContextPtr video_, audio_;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  qel::media::FramePtr picture_, soundFrame_;
  std::unique_ptr<SwsContext, SwsFree> sws_;
  std::unique_ptr<SwrContext, SwrFree> swr_;
  std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
  std::vector<uint8_t> rgb_;
  int codedWidth_ = 0, codedHeight_ = 0;
  int frameSamples_ = 0;
  int64_t frames_ = 0;
  uint64_t soundRead_ = 0;
  int64_t soundPts_ = 0;
  bool soundEnded_ = false;
  bool started_ = false, failed_ = false;
  std::string error_;
};

}  // namespace

bool FilmKindOf(const std::string& extension, FilmKind* kind) {
  // The extension is matched exactly, lower case and without a dot.
  if (extension == "mkv") *kind = FilmKind::kMatroska;
  else if (extension == "mp4") *kind = FilmKind::kMp4;
  else if (extension == "webm") *kind = FilmKind::kWebm;
  else return false;
  return true;
}

std::unique_ptr<FilmWriter> MakeFilmWriter(FilmKind kind, const WriterSetup& setup, uint32_t rateNumerator,
                                           uint32_t rateDenominator, std::string& error) {
  // AVRational holds ints, so larger values are refused.
  if (rateNumerator == 0 || rateDenominator == 0 || rateNumerator > INT32_MAX || rateDenominator > INT32_MAX) {
    error = "the frame rate is not usable";
    return nullptr;
  }
  qel::media::QuietLibav();
  auto w = std::make_unique<AvFilmWriter>(kind, setup, rateNumerator, rateDenominator);
  // The file is created now, so a bad path is reported before any frame.
  if (!w->Create(error)) return nullptr;
  return w;
}

}  // namespace qel::graphics
