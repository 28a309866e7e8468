/*
 * Offers random-access byte sources over a regular file or a memory block, plus two helpers for
 * sound sources: skipping frames and turning PCM bytes into floats. FileBytes measures the file's
 * size once when it is opened. It also tracks its own read position, so reads that follow one
 * another need no seek.
 */
#include <cstring>

#include "platform/files.h"
#include "qelutil/sound/sound_source.h"

namespace zanth {
namespace {

class FileBytes final : public ByteSource {
 public:
  FileBytes(platform::StreamPtr file, uint64_t size) : file_(std::move(file)), size_(size) {}
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override {
    // Rejects any range past the end, and comparing n with size_ - offset cannot overflow the way
    // offset + n could; for example size 100, offset 90, n 20 gives false.
    if (offset > size_ || n > size_ - offset) return false;
    if (n == 0) return true;
    // A seek is made only when this read does not start where the last one ended.
    if (offset != position_ && fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    const size_t got = std::fread(out, 1, n, file_.get());
    // Follows the bytes actually read, so after a short read the next call still knows whether it
    // must seek.
    position_ = offset + got;
    return got == n;
  }

 private:
  platform::StreamPtr file_;
  uint64_t size_;
  uint64_t position_ = 0;
};

class MemoryBytesImpl final : public ByteSource {
 public:
  MemoryBytesImpl(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    if (n) std::memcpy(out, data_ + offset, n);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileBytes(const std::string& path) {
  platform::StreamPtr file = platform::OpenRegularStream(path);
  if (!file) return nullptr;
  if (fseeko(file.get(), 0, SEEK_END) != 0) return nullptr;
  const off_t size = ftello(file.get());
  if (size < 0 || fseeko(file.get(), 0, SEEK_SET) != 0) return nullptr;
  return std::make_unique<FileBytes>(std::move(file), static_cast<uint64_t>(size));
}

std::unique_ptr<ByteSource> MemoryBytes(const uint8_t* data, size_t size) {
  return std::make_unique<MemoryBytesImpl>(data, size);
}

void SoundSource::Skip(uint64_t frames) {
  // Room for 4096 frames of up to two channels, matching the largest request passed to Read below.
  std::vector<float> scratch(4096 * 2);
  while (frames > 0) {
    const size_t want = frames < 4096 ? static_cast<size_t>(frames) : 4096;
    const size_t got = Read(scratch.data(), want);
    // The sound ended early, so the rest of the request is dropped.
    if (got == 0) return;
    frames -= got;
  }
}

void PcmToFloat(const uint8_t* pcm, size_t bytes, const SoundFormat& format, std::vector<float>& out) {
  if (format.bits == 8) {
    // 8-bit PCM is unsigned around 128: byte 0 gives -1.0, 128 gives 0 and 255 gives 0.9921875.
    for (size_t i = 0; i < bytes; ++i) out.push_back((static_cast<int>(pcm[i]) - 128) / 128.0f);
  } else {
    // 16-bit samples are little-endian and signed, and an odd trailing byte is ignored; bytes 0x00
    // 0x80 give -32768, which is -1.0.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const int16_t s = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8);
      out.push_back(s / 32768.0f);
    }
  }
}

}  // namespace zanth
