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

#include "qelutil/sound/sound_format.h"

namespace zanth {

// Random access to the bytes of an input.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset; false when they are not all there.
  [[nodiscard]] virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

// A file; null when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileBytes(const std::string& path);
// Bytes in memory, which the caller keeps alive.
std::unique_ptr<ByteSource> MemoryBytes(const uint8_t* data, size_t size);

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

// Each factory returns null and sets *error to a sentence for the user when
// the input cannot be read as that kind.
std::unique_ptr<SoundSource> OpenSndfileSource(const std::string& path, std::string* error);
// /Y type 1 = 8-bit mono, 2 = 8-bit stereo, 3 = 16-bit mono, 4 = 16-bit
// stereo; data from byte `skip` on.
std::unique_ptr<SoundSource> OpenRawSource(std::unique_ptr<ByteSource> bytes, uint32_t type, uint32_t rate,
                                           uint64_t skip, std::string* error);
// `track` 1..7 picks that track; 0 the first track present.
std::unique_ptr<SoundSource> OpenZantherSource(std::unique_ptr<ByteSource> bytes, uint32_t track, std::string* error);
// The sound stream of an AVI file (through the graphics library's AVI
// reader): the file at `path`, or with `data` the `size` bytes there, which
// the caller keeps alive.
std::unique_ptr<SoundSource> OpenAviSource(const std::string& path, const uint8_t* data, size_t size, std::string* error);

// The sound of a film or sound file through libavformat and libavcodec:
// sound stream `nth` from 1 (0 the first), converted by libswresample to
// `rate` and `channels` when they are not 0 (else the stream's rate, and its
// channels with more than two mixed down to stereo).
std::unique_ptr<SoundSource> OpenFilmSource(std::unique_ptr<ByteSource> bytes, uint32_t nth, uint32_t rate,
                                            uint32_t channels, std::string* error);

// Appends `bytes` of PCM in `format` to `out` as floats.
void PcmToFloat(const uint8_t* pcm, size_t bytes, const SoundFormat& format, std::vector<float>& out);

}  // namespace zanth
