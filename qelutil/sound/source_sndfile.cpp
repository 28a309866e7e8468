#include <cerrno>
#include <cstring>
#include <vector>

#include "qelutil/qel_file.h"
#include "qelutil/sound/sndfile_io.h"
#include "qelutil/sound/sound_source.h"

namespace qel::sound {
namespace {

// Sound files of every format libsndfile reads: WAV, AIFF, AU, FLAC, Ogg
// Vorbis, Opus, CAF, W64 and more. Sound of more than two channels is mixed
// down to stereo (even channels to the left, odd to the right).
class SndfileSource final : public SoundSource {
 public:
  SndfileSource(qel::QelFilePtr input, SNDFILE* file, const SF_INFO& info)
      : input_(std::move(input)), file_(file), fileChannels_(info.channels) {
    format_.rate = static_cast<uint32_t>(info.samplerate);
    const int sub = info.format & SF_FORMAT_SUBMASK;
    format_.bits = (sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8) ? 8 : 16;
    format_.channels = info.channels >= 2 ? 2 : 1;
    SF_FORMAT_INFO about{};
    about.format = info.format & SF_FORMAT_TYPEMASK;
    kindName_ = sf_command(nullptr, SFC_GET_FORMAT_INFO, &about, sizeof(about)) == 0 && about.name ? about.name : "Sound";
  }
  ~SndfileSource() override { sf_close(file_); }

  size_t Read(float* out, size_t frames) override {
    if (fileChannels_ == static_cast<int>(format_.channels)) {
      const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
      return Checked(got);
    }
    scratch_.resize(frames * static_cast<size_t>(fileChannels_));
    const size_t got = Checked(sf_readf_float(file_, scratch_.data(), static_cast<sf_count_t>(frames)));
    for (size_t i = 0; i < got; ++i) {
      const float* in = scratch_.data() + i * static_cast<size_t>(fileChannels_);
      float left = 0, right = 0;
      for (int c = 0; c < fileChannels_; c += 2) left += in[c];
      for (int c = 1; c < fileChannels_; c += 2) right += in[c];
      out[2 * i] = left / static_cast<float>((fileChannels_ + 1) / 2);
      out[2 * i + 1] = right / static_cast<float>(fileChannels_ / 2);
    }
    return got;
  }

  void Skip(uint64_t frames) override {
    if (sf_seek(file_, static_cast<sf_count_t>(frames), SEEK_CUR) < 0) SoundSource::Skip(frames);
  }

 private:
  size_t Checked(sf_count_t got) {
    if (got <= 0) {
      if (sf_error(file_) != SF_ERR_NO_ERROR) error_ = sf_strerror(file_);
      return 0;
    }
    return static_cast<size_t>(got);
  }

  qel::QelFilePtr input_;  // what libsndfile reads; closed after it
  SNDFILE* file_;
  int fileChannels_;
  std::vector<float> scratch_;
};

}  // namespace

SourceResult OpenSndfileSource(const std::string& path) {
  SF_INFO info{};
  // Through the file layer, which opens regular files only: a pipe or device
  // never holds the reader.
  qel::QelFilePtr input(qel::QelFileOpen(0, path, qel::kQelFileRead));
  if (!input) return platform::ReadStatus::Unsupported(std::strerror(errno));
  SNDFILE* file = sf_open_virtual(SndfileReadIo(), SFM_READ, &info, input.get());
  if (!file) return platform::ReadStatus::Unsupported(sf_strerror(nullptr));
  if (info.samplerate <= 0 || info.samplerate > 0xFFFFFF || info.channels <= 0) {
    sf_close(file);
    return platform::ReadStatus::Corrupt("The file gives an impossible sample rate or channel count.");
  }
  // Normalised floats: 16-bit samples come back as s / 32768 and 8-bit ones
  // as s / 128, so unconverted sound passes through unchanged.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return SourceResult(std::make_unique<SndfileSource>(std::move(input), file, info));
}

}  // namespace qel::sound
