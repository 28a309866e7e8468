/*
 * Provides the byte sources the readers pull from, plus a shared size check. ReadAll loads a whole
 * source up to kMaxWholeFileBytes. FileSource reads by offset from an open regular file whose size
 * is taken once when it opens, and BlockSource reads from caller memory it does not copy.
 * CheckDimensions applies the picture limits and sets an error text when they fail.
 */
#include <cstring>

#include "platform/files.h"
#include "qelutil/graphics/readers/frame_decoder.h"

namespace qelgfx {

bool ByteSource::ReadAll(std::vector<uint8_t>& out) {
  uint64_t n = size();
  if (n > kMaxWholeFileBytes) return false;
  out.resize(static_cast<size_t>(n));
  // An empty source succeeds without a read.
  return n == 0 || ReadAt(0, out.data(), out.size());
}

bool CheckDimensions(int64_t width, int64_t height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the picture has no pixels";
    return false;
  }
  if (width > kMaxDimension || height > kMaxDimension ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    error = "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  return true;
}

namespace {

class FileSource final : public ByteSource {
 public:
  FileSource(platform::FileDescriptor fd, uint64_t size, std::string path)
      : fd_(std::move(fd)), size_(size), path_(std::move(path)) {}
  const std::string* path() const override { return &path_; }
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* destination, size_t n) override {
    // Two tests so offset + n cannot overflow; a read past the size recorded at opening fails even
    // if the file has grown since.
    if (offset > size_ || n > size_ - offset) return false;
    // A short read counts as failure.
    return platform::ReadAt(fd_.get(), destination, n, offset) == n;
  }

 private:
  platform::FileDescriptor fd_;
  uint64_t size_;
  std::string path_;
};

class BlockSource final : public ByteSource {
 public:
  BlockSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* destination, size_t n) override {
    // The same overflow-free bounds test as FileSource, against the block's length.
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
  platform::FileDescriptor fd = platform::OpenRegularFile(path);
  if (!fd) return nullptr;
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(fd.get());
  if (!st) return nullptr;
  return std::make_unique<FileSource>(std::move(fd), st->size, path);
}

std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size) {
  return std::make_unique<BlockSource>(data, size);
}

}  // namespace qelgfx
