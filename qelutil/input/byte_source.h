#pragma once
// Random-access bytes of one input, a file or a block of memory: what every
// reader of pictures, films and sound parses (directly, or through libav's
// input in qelutil/media/).
//
//   std::unique_ptr<qel::input::ByteSource> s = qel::input::OpenFileSource("a.avi");
//   uint8_t head[12];
//   if (s && s->ReadAt(0, head, sizeof head)) ...

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel::input {

// The most a reader takes into memory at once (ReadAll).
constexpr uint64_t kMaxWholeFileBytes = 512ull * 1024 * 1024;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at `offset`; false when they are not all there.
  [[nodiscard]] virtual bool ReadAt(uint64_t offset, void* destination, size_t n) = 0;
  // The whole source, capped at kMaxWholeFileBytes; false when larger or unreadable.
  [[nodiscard]] bool ReadAll(std::vector<uint8_t>& out);
  // The file behind the source, when there is one.
  virtual const std::string* path() const { return nullptr; }
};

// A regular file (platform::OpenRegularStream: never a folder, pipe or
// device); null with errno when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
// Bytes in memory, which the caller keeps alive while the source lives.
std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size);

}  // namespace qel::input
