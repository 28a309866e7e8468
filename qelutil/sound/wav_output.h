#pragma once
// A WAV file written by libsndfile into one of our own files, so that a
// failed write keeps its reason (the file's error number) for the message.
// The sound arrives as the bytes the sound reader delivers (8-bit unsigned or
// 16-bit signed little-endian, channels interleaved) and is stored as it is,
// after a plain 44-byte RIFF WAVE PCM header that the close completes. The
// file ends with the sound, as the tools' WAV files always have (no pad byte
// after odd data).
//
//   qel::WavOutput wav(file, 22050, 16, 2);
//   if (!wav.ok() || !wav.Write(bytes, n) || !wav.Finish()) ... QelFileErrorNumber(file) ...

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qelutil/qel_file.h"

namespace qel::sound {

class WavOutput {
 public:
  WavOutput(QelFile* file, uint32_t rate, uint32_t bits, uint32_t channels);
  ~WavOutput();
  WavOutput(const WavOutput&) = delete;
  WavOutput& operator=(const WavOutput&) = delete;

  bool ok() const;
  // Whole sample frames only.
  bool Write(const uint8_t* bytes, size_t n);
  // Writes the header's sizes; false when that failed.
  bool Finish();

  // For the I/O functions libsndfile calls.
  QelFile* file() const { return file_; }
  bool IsPadByte(uint64_t position, uint64_t bytes) const;

 private:
  struct Sound;
  QelFile* file_;
  std::unique_ptr<Sound> sound_;
  uint64_t dataEnd_ = 0;  // where the sound written so far ends
  bool closing_ = false;
};

}  // namespace qel::sound
