#pragma once
// Where frame records come from: the whole set in memory (loaded at open, or
// the caller's image), or streamed from the file through a read-ahead ring.
//
// Streaming keeps reads 4096-byte aligned in the file: the ring is filled in
// 4096-byte blocks at aligned offsets, large reads go straight to the
// destination in aligned multiples of at most 16384 bytes, and the tail of a
// read comes through the ring. The ring is topped up one block at a time only
// while the caller waits for a frame's time.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "decoder/zanth.h"
#include "platform/file_descriptor.h"

namespace zanth {

// A file: the caller's descriptor or one opened by name, with the offset of
// the Zanther data within it and the bytes available from there.
class FileInput {
 public:
  FileInput() = default;
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput() { Close(); }

  [[nodiscard]] bool OpenPath(const char* path);
  // Uses `fd` from its current position on; never closes it.
  [[nodiscard]] bool Adopt(int fd);
  void Close();
  // Moves `other`'s file into this one; `other` is left closed.
  void TakeFrom(FileInput& other) {
    Close();
    owned_ = std::move(other.owned_);
    fd_ = other.fd_;
    base_ = other.base_;
    size_ = other.size_;
    other.fd_ = -1;
  }

  bool open() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  uint64_t base() const { return base_; }
  // Reads up to n bytes at `offset` (from the start of the Zanther data);
  // returns the count read (short only at the end of the file or on error).
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const;

 private:
  [[nodiscard]] bool Measure();
  platform::FileDescriptor owned_;  // a file opened by name
  int fd_ = -1;                      // owned_'s descriptor or the caller's
  uint64_t base_ = 0;
  uint64_t size_ = 0;
};

class FrameStream {
 public:
  FrameStream() = default;
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;
  ~FrameStream();

  // Streaming: `dataOffset` is record 0's offset, `dataSize` the bytes of all
  // records, `ringSize` a multiple of 4096. Reads the bytes up to the next
  // 4096-byte boundary of the file into the ring. False when memory is short.
  [[nodiscard]] bool StartStreaming(FileInput* file, uint64_t dataOffset, uint64_t dataSize, uint32_t ringSize,
                                    uint32_t largestRecord, ZanthStatistics* stats);
  // Every record in memory, read from the file now. False on memory or read failure.
  [[nodiscard]] bool LoadAll(FileInput* file, uint64_t dataOffset, uint64_t dataSize, ZanthStatistics* stats,
                             bool* shortRead);
  // Every record in the caller's image (not copied).
  void UseImage(const uint8_t* records, uint64_t dataSize);

  bool streaming() const { return file_ != nullptr; }
  // Reads take at least bytes x 1000 / SimulatedReadRate() ms.
  void SetThrottle(bool on) { throttle_ = on; }

  // The record at `offset` (from record 0) of `size` bytes, or null on a
  // short read. Streaming reads it into the frame buffer, positioning the
  // stream first unless the record is next in it.
  const uint8_t* Record(uint64_t offset, uint32_t size);
  // The same record without touching the stream: in memory it is where it
  // is; streaming reads it into `scratch` (resized as needed) straight from
  // the file. Null on a short read or when memory is short.
  const uint8_t* PeekRecord(uint64_t offset, uint32_t size, std::vector<uint8_t>& scratch) const;

  // One read-ahead step: reads a block when at least 4096 bytes of the ring
  // are free and the file has more. False when nothing was read.
  bool ReadAheadStep();
  void FillReadAhead() {
    while (ReadAheadStep()) {
    }
  }

  uint32_t ringSize() const { return ringSize_; }
  uint32_t ringAvailable() const { return available_; }
  // Bytes held in memory by this object.
  size_t memoryBytes() const { return memoryBytes_; }

 private:
  [[nodiscard]] bool Read(uint8_t* dst, size_t n);
  void Position(uint64_t offset);
  [[nodiscard]] bool ReadIntoRing(size_t n);
  void CopyFromRing(uint8_t* dst, size_t n);
  size_t FileRead(uint64_t offset, uint8_t* dst, size_t n);

  // Load-all or image.
  uint8_t* all_ = nullptr;       // owned copy
  const uint8_t* records_ = nullptr;
  uint64_t dataSize_ = 0;

  // Streaming.
  FileInput* file_ = nullptr;
  uint64_t dataOffset_ = 0;
  uint8_t* ring_ = nullptr;      // ringSize_ + 4096 bytes: a block may overhang and is folded back
  uint32_t ringSize_ = 0;
  uint32_t readPos_ = 0;
  uint32_t writePos_ = 0;
  uint32_t available_ = 0;
  uint64_t streamPos_ = 0;       // offset (from record 0) of the next byte the stream returns
  uint8_t* frameBuffer_ = nullptr;
  uint32_t frameBufferSize_ = 0;
  size_t memoryBytes_ = 0;
  ZanthStatistics* stats_ = nullptr;
  bool throttle_ = false;
};

// Library-wide simulated read rate (bytes per second, 0 = none) for kZanthOpenThrottle.
// The read-ahead ring's size for a file whose records take `total` bytes.
// `requested` is the opener's size (kZanthReadAheadAuto: a second of the
// file's busiest data, or 12288 bytes for untimed files, at most a quarter
// of the records). The result is a multiple of 4096, at least 8192 and at
// most kMaxReadAheadRing.
constexpr uint32_t kMaxReadAheadRing = 1u << 30;
uint32_t ReadAheadRingSize(uint32_t requested, bool timed, uint64_t peakSecondBytes, uint64_t total);

void SetSimulatedReadRate(uint32_t bytesPerSecond);
uint32_t SimulatedReadRate();

}  // namespace zanth
