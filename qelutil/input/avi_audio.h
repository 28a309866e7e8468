#pragma once
// The sound stream of an AVI file, for the sound readers: its format (the
// WAVEFORMATEX bytes as stored, with the main fields decoded) and its bytes
// in order, read chunk by chunk so that a long film never sits in memory.
//
//   qel::input::AviAudioStream audio;
//   if (audio.Open("film.avi").ok()) {
//     uint8_t buffer[65536];
//     while (size_t n = audio.Read(buffer, sizeof buffer)) Consume(buffer, n);
//   }
//
// Open fails (a status with a message) for a file that is not an AVI, is
// corrupt, or has no sound stream. `Read` returns 0 at the end and on a read
// error (then `failed()` is true).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_status.h"

namespace qel::input {

class ByteSource;
struct AviLayout;

class AviAudioStream {
 public:
  AviAudioStream();
  ~AviAudioStream();
  AviAudioStream(const AviAudioStream&) = delete;
  AviAudioStream& operator=(const AviAudioStream&) = delete;

  platform::ReadStatus Open(const std::string& path);
  // The same over bytes the caller keeps alive (for tests and fuzzing).
  platform::ReadStatus OpenMemory(const uint8_t* data, size_t size);

  uint16_t formatTag() const { return formatTag_; }          // 1 = PCM
  uint16_t channels() const { return channels_; }
  uint32_t samplesPerSecond() const { return samplesPerSecond_; }
  uint16_t bitsPerSample() const { return bitsPerSample_; }
  uint16_t blockAlign() const { return blockAlign_; }
  const std::vector<uint8_t>& format() const { return format_; }  // WAVEFORMATEX as stored
  uint64_t totalBytes() const { return totalBytes_; }          // sum of all sound chunks

  // Copies up to n further bytes of the stream; 0 at the end.
  size_t Read(void* destination, size_t n);
  // Back to the first byte.
  void Rewind();
  bool failed() const { return failed_; }

 private:
  platform::ReadStatus Start(std::unique_ptr<ByteSource> source);
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<AviLayout> layout_;
  std::vector<uint8_t> format_;
  uint16_t formatTag_ = 0, channels_ = 0, bitsPerSample_ = 0, blockAlign_ = 0;
  uint32_t samplesPerSecond_ = 0;
  uint64_t totalBytes_ = 0;
  size_t chunk_ = 0;
  uint32_t offsetInChunk_ = 0;
  bool failed_ = false;
};

}  // namespace qel::input
