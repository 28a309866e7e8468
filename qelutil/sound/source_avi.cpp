/*
 * Opens the sound stream of an AVI file, either from a path or from bytes already in memory. It
 * accepts only 8- or 16-bit PCM in one or two channels at a rate from 1 to 0xFFFFFF, and wraps the
 * stream in a PcmSource whose format and kind name are fixed when it is built. AviSource then
 * hands out the stream's bytes through NextPiece.
 */
#include "qelutil/input/avi_audio.h"
#include "qelutil/sound/pcm_source.h"

namespace qel::sound {
namespace {

class AviSource final : public PcmSource {
 public:
  AviSource(std::unique_ptr<qel::input::AviAudioStream> stream, const SoundFormat& format) : stream_(std::move(stream)) {
    format_ = format;
    kindName_ = "AVI";
  }

 protected:
  // Appends to what pcm already holds. It grows the buffer by 64 KiB, reads into the new tail,
  // then shrinks back to what arrived, so a read of 1000 bytes leaves base + 1000. It returns
  // false when nothing came, and records an error only if the stream reports a failure, so a clean
  // end stays silent.
  bool NextPiece(std::vector<uint8_t>& pcm) override {
    const size_t base = pcm.size();
    pcm.resize(base + 65536);
    const size_t got = stream_->Read(pcm.data() + base, 65536);
    pcm.resize(base + got);
    if (got == 0 && stream_->failed()) error_ = "The AVI file's sound could not be read to its end.";
    return got != 0;
  }

 private:
  std::unique_ptr<qel::input::AviAudioStream> stream_;
};

}  // namespace

SourceResult OpenAviSource(const std::string& path, const uint8_t* data, size_t size) {
  auto stream = std::make_unique<qel::input::AviAudioStream>();
  // A non-null data pointer selects reading from memory, and path is then not used.
  const platform::ReadStatus opened = data ? stream->OpenMemory(data, size) : stream->Open(path);
  if (!opened) return opened;
  // Plain PCM only (format 1, or the extensible format 0xFFFE that carries
  // PCM in the same layout).
  const uint32_t bits = stream->bitsPerSample(), channels = stream->channels(), rate = stream->samplesPerSecond();
  // A rate of 0 or above 0xFFFFFF is refused here, as the other openers do.
  if ((stream->formatTag() != 1 && stream->formatTag() != 0xFFFE) || (bits != 8 && bits != 16) || channels < 1 ||
      channels > 2 || rate == 0 || rate > 0xFFFFFF) {
    return platform::ReadStatus::Unsupported("The AVI file's sound is not 8- or 16-bit PCM in one or two channels.");
  }
  SoundFormat f;
  f.rate = rate;
  f.bits = bits;
  f.channels = channels;
  return SourceResult(std::make_unique<AviSource>(std::move(stream), f));
}

}  // namespace qel::sound
