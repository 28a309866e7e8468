#pragma once
// Sound files for the multimedia devices: the file's bytes come through the
// script's file layer (its names, its mapping), are kept in memory and are
// decoded by libsndfile through its virtual I/O, so that the sound thread
// never touches the file layer.

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_status.h"

namespace zanth {

// Files larger than this are refused (a disc image of 74 minutes is 780 MB).
inline constexpr uint64_t kMciMaxFileBytes = uint64_t{1} << 30;

// Reads a whole file through the file layer; a failure with our own text
// ("The file 'x' cannot be opened.").
platform::ReadResult<std::vector<uint8_t>> ReadMciFile(const std::string& name);

struct SoundFileFacts {
  uint32_t sampleRate = 0;
  int channels = 0;
  uint64_t frames = 0;
};

// Reads what kind of sound a file holds without reading all of it (through
// the file layer, on the interpreter's thread); a failure with our own text.
// `raw` as for SoundFileReader::Open.
platform::ReadResult<SoundFileFacts> ProbeMciSoundFile(const std::string& name, bool raw);

// A decoder over bytes in memory.
class SoundFileReader {
 public:
  // Opens `bytes` (moved in); `raw` reads them as disc audio (44.1 kHz
  // 16-bit stereo little-endian, no header). A failure with libsndfile's
  // reason.
  static platform::ReadResult<std::unique_ptr<SoundFileReader>> Open(std::vector<uint8_t> bytes, bool raw);
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  uint32_t SampleRate() const { return static_cast<uint32_t>(info_.samplerate); }
  int Channels() const { return info_.channels; }
  uint64_t Frames() const { return static_cast<uint64_t>(info_.frames); }

  void Seek(uint64_t frame);
  // Reads up to `frames` frames as 16-bit samples with `outChannels` (1 or
  // 2) channels: mono is doubled, stereo to mono is averaged. Fewer at the end.
  size_t Read(int16_t* out, size_t frames, int outChannels);

 private:
  SoundFileReader() = default;
  static sf_count_t Length(void* self);
  static sf_count_t SeekTo(sf_count_t offset, int whence, void* self);
  static sf_count_t ReadBytes(void* to, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  std::vector<uint8_t> bytes_;
  sf_count_t at_ = 0;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  std::vector<int16_t> scratch_;
};

}  // namespace zanth
