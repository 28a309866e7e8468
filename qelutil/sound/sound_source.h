#pragma once
// Inside the sound reader: where PCM comes from. Each source reads one kind
// of input (a sound file through libsndfile, raw data of a forced layout, a
// sound track of a Zanther file, the sound stream of an AVI file) and
// delivers sample frames as floats in [-1, 1), interleaved, in the layout it
// reports. Sources that parse bytes themselves read through ByteSource, so
// they run on files and on memory alike.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_status.h"
#include "qelutil/input/byte_source.h"
#include "qelutil/sound/sound_format.h"

namespace qel::sound {

// Sources that parse bytes read them from qelutil/input/.
using qel::input::ByteSource;

class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Up to `frames` sample frames into `out` (frames x channels floats);
  // returns the number read, 0 at the end or on an error (error() then says
  // what went wrong).
  virtual size_t Read(float* out, size_t frames) = 0;
  // Drops `frames` sample frames; the default reads them.
  virtual void Skip(uint64_t frames);

  const SoundFormat& format() const { return format_; }
  const std::string& kindName() const { return kindName_; }
  const std::string& error() const { return error_; }

 protected:
  SoundFormat format_;
  std::string kindName_;
  std::string error_;
};

// A source, or why the input cannot be read as that kind (a sentence for the
// user, or for the film source a fragment). Never null when ok.
using SourceResult = platform::ReadResult<std::unique_ptr<SoundSource>>;

SourceResult OpenSndfileSource(const std::string& path);
// /Y type 1 = 8-bit mono, 2 = 8-bit stereo, 3 = 16-bit mono, 4 = 16-bit
// stereo; data from byte `skip` on.
SourceResult OpenRawSource(std::unique_ptr<ByteSource> bytes, uint32_t type, uint32_t rate, uint64_t skip);
// `track` 1..7 picks that track; 0 the first track present.
SourceResult OpenZantherSource(std::unique_ptr<ByteSource> bytes, uint32_t track);
// The sound stream of an AVI file (through qelutil/input/'s AVI layout):
// the file at `path`, or with `data` the `size` bytes there, which
// the caller keeps alive.
SourceResult OpenAviSource(const std::string& path, const uint8_t* data, size_t size);

// The sound of a film or sound file through libavformat and libavcodec:
// sound stream `nth` from 1 (0 the first), converted by libswresample to
// `rate` and `channels` when they are not 0 (else the stream's rate, and its
// channels with more than two mixed down to stereo).
SourceResult OpenFilmSource(std::unique_ptr<ByteSource> bytes, uint32_t nth, uint32_t rate, uint32_t channels);

// Appends `bytes` of PCM in `format` to `out` as floats.
void PcmToFloat(const uint8_t* pcm, size_t bytes, const SoundFormat& format, std::vector<float>& out);

}  // namespace qel::sound
