/*
 * Gives readers random access to an input through ByteSource, either a file read through a stdio
 * stream or a caller's block of memory. Both check that the whole range lies inside the size
 * before reading, so a read past the end reports false without touching the destination.
 */
#include "qelutil/input/byte_source.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/files.h"

namespace qel::input {

bool ByteSource::ReadAll(std::vector<uint8_t>& out) {
  const uint64_t n = size();
  if (n > kMaxWholeFileBytes) return false;
  out.resize(static_cast<size_t>(n));
  return n == 0 || ReadAt(0, out.data(), out.size());
}

namespace {

// Reads through the stream's buffer; a read that follows the last one needs no seek.
class FileSource final : public ByteSource {
 public:
  FileSource(platform::StreamPtr file, uint64_t size, std::string path)
      : file_(std::move(file)), size_(size), path_(std::move(path)) {}
  uint64_t size() const override { return size_; }
  const std::string* path() const override { return &path_; }
  bool ReadAt(uint64_t offset, void* destination, size_t n) override {
    // Written as n > size_ - offset so that offset + n cannot overflow: with size 100, offset 90
    // and n 20, 20 > 10 refuses the read.
    if (offset > size_ || n > size_ - offset) return false;
    if (n == 0) return true;
    if (offset != position_ && fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
      position_ = kUnknown;
      return false;
    }
    const size_t got = std::fread(destination, 1, n, file_.get());
    // A short read leaves the stream's place unknown; kUnknown, like a failed seek, forces a seek
    // on the next read.
    position_ = got == n ? offset + got : kUnknown;
    // Clearing the end-of-file and error flags lets later reads on the stream go on.
    if (got != n) std::clearerr(file_.get());
    return got == n;
  }

 private:
  static constexpr uint64_t kUnknown = ~uint64_t{0};
  platform::StreamPtr file_;
  uint64_t size_;
  std::string path_;
  uint64_t position_ = 0;
};

class MemoryBlockSource final : public ByteSource {
 public:
  MemoryBlockSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* destination, size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    if (n) std::memcpy(destination, data_ + offset, n);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  platform::StreamPtr file = platform::OpenRegularStream(path);
  if (!file) return nullptr;
  // The size comes from the open stream's descriptor, so it belongs to the file actually opened.
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(fileno(file.get()));
  if (!st) return nullptr;
  return std::make_unique<FileSource>(std::move(file), st->size, path);
}

std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size) {
  return std::make_unique<MemoryBlockSource>(data, size);
}

}  // namespace qel::input
