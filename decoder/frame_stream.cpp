/*
 * Supplies frame records either from one memory block or through a ring filled from the file.
 * FileInput wraps a descriptor and measures the bytes after its base offset. FrameStream keeps a
 * pointer to it, so the FileInput must outlive streaming. Record positions the stream; Read drains
 * the ring, then reads aligned blocks directly; ReadAheadStep tops the ring up. Every streaming
 * read goes through FileRead, which applies the throttle and updates the statistics.
 */
#include "decoder/frame_stream.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "decoder/allocator.h"
#include "decoder/clock.h"
#include "platform/files.h"

namespace zanth {

namespace {

constexpr uint32_t kBlock = 4096;
constexpr size_t kLargestDirectRead = 16384;

std::atomic<uint32_t> gSimulatedReadRate{0};

}  // namespace

// For an automatic timed file, a peak of 50000 with 1000000 total stays 50000 and is rounded up to
// 53248. For an untimed file of 20000 bytes, 12288 is cut to 5000, raised back to 12288, and kept.
uint32_t ReadAheadRingSize(uint32_t requested, bool timed, uint64_t peakSecondBytes, uint64_t total) {
  uint64_t ring;
  if (requested != kZanthReadAheadAuto) {
    ring = requested;
  } else {
    ring = timed ? peakSecondBytes : 12288;
    if (ring > total / 4) ring = total / 4;
    if (ring < 12288) ring = 12288;
  }
  if (ring > kMaxReadAheadRing) ring = kMaxReadAheadRing;
  ring = (ring + kBlock - 1) / kBlock * kBlock;
  // The 8192 floor only matters for explicit requests, since automatic sizes are already at least
  // 12288.
  return static_cast<uint32_t>(ring < 8192 ? 8192 : ring);
}

void SetSimulatedReadRate(uint32_t bytesPerSecond) { gSimulatedReadRate = bytesPerSecond; }
uint32_t SimulatedReadRate() { return gSimulatedReadRate; }

bool FileInput::OpenPath(const char* path) {
  Close();
  owned_ = platform::OpenRegularFile(path);
  if (!owned_) return false;
  fd_ = owned_.get();
  platform::AdviseSequentialReads(fd_);
  base_ = 0;
  return Measure();
}

bool FileInput::Adopt(int fd) {
  Close();
  if (fd < 0) return false;
  const std::optional<uint64_t> here = platform::FilePosition(fd);
  if (!here) return false;
  fd_ = fd;
  base_ = *here;
  return Measure();
}

bool FileInput::Measure() {
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(fd_);
  // Anything other than a regular file, or a file shorter than the base, closes this input and
  // fails.
  if (!st || st->kind != platform::FileKind::kFile || st->size < base_) {
    Close();
    return false;
  }
  size_ = st->size - base_;
  return true;
}

void FileInput::Close() {
  owned_.reset();
  fd_ = -1;
  size_ = 0;
}

size_t FileInput::ReadAt(uint64_t offset, void* dst, size_t n) const {
  return platform::ReadAt(fd_, dst, n, base_ + offset);
}

FrameStream::~FrameStream() {
  ZanthFree(all_);
  ZanthFree(ring_);
  ZanthFree(frameBuffer_);
}

bool FrameStream::StartStreaming(FileInput* file, uint64_t dataOffset, uint64_t dataSize, uint32_t ringSize,
                                 uint32_t largestRecord, ZanthStatistics* stats) {
  file_ = file;
  dataOffset_ = dataOffset;
  dataSize_ = dataSize;
  ringSize_ = ringSize;
  stats_ = stats;
  ring_ = static_cast<uint8_t*>(ZanthAlloc(size_t{ringSize} + kBlock));
  frameBufferSize_ = largestRecord + 8;
  frameBuffer_ = static_cast<uint8_t*>(ZanthAlloc(frameBufferSize_));
  if (!ring_ || !frameBuffer_) return false;
  memoryBytes_ = size_t{ringSize} + kBlock + frameBufferSize_;
  // Record 0 seldom starts on a block boundary of the file: reading up to the
  // next one now keeps every later read aligned.
  Position(0);
  return true;
}

bool FrameStream::LoadAll(FileInput* file, uint64_t dataOffset, uint64_t dataSize, ZanthStatistics* stats,
                          bool* shortRead) {
  *shortRead = false;
  all_ = static_cast<uint8_t*>(ZanthAlloc(static_cast<size_t>(dataSize) + 8));
  if (!all_) return false;
  memoryBytes_ = static_cast<size_t>(dataSize) + 8;
  const uint32_t start = ZanthMilliseconds();
  const size_t got = file->ReadAt(dataOffset, all_, static_cast<size_t>(dataSize));
  stats->bytesRead += static_cast<uint32_t>(got);
  stats->readTimeMs += ZanthMilliseconds() - start;
  if (got != dataSize) {
    *shortRead = true;
    return false;
  }
  records_ = all_;
  dataSize_ = dataSize;
  return true;
}

void FrameStream::UseImage(const uint8_t* records, uint64_t dataSize) {
  records_ = records;
  dataSize_ = dataSize;
}

const uint8_t* FrameStream::Record(uint64_t offset, uint32_t size) {
  if (!file_) return records_ + offset;
  // Sequential reads skip Position, so bytes left in the ring by the previous record or by
  // read-ahead are used.
  if (offset != streamPos_) Position(offset);
  if (size > frameBufferSize_) return nullptr;
  return Read(frameBuffer_, size) ? frameBuffer_ : nullptr;
}

const uint8_t* FrameStream::PeekRecord(uint64_t offset, uint32_t size, std::vector<uint8_t>& scratch) const {
  if (!file_) return records_ + offset;
  if (scratch.size() < size_t{size} + 8) scratch.resize(size_t{size} + 8);
  // Reads at the absolute offset without the ring, throttle or statistics, so the stream position
  // and counters are unchanged.
  return file_->ReadAt(dataOffset_ + offset, scratch.data(), size) == size ? scratch.data() : nullptr;
}

size_t FrameStream::FileRead(uint64_t offset, uint8_t* dst, size_t n) {
  const uint32_t start = ZanthMilliseconds();
  const size_t got = file_->ReadAt(dataOffset_ + offset, dst, n);
  const uint32_t rate = SimulatedReadRate();
  // Sleeps in 1 ms steps until got x 1000 / rate ms have passed. For example, 8192 bytes at 4096
  // bytes/s waits 2000 ms, and that wait is counted in readTimeMs.
  if (throttle_ && rate != 0) {
    const uint64_t wantMs = uint64_t{got} * 1000 / rate;
    while (ZanthMilliseconds() - start < wantMs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stats_->bytesRead += static_cast<uint32_t>(got);
  stats_->readTimeMs += ZanthMilliseconds() - start;
  return got;
}

void FrameStream::Position(uint64_t offset) {
  // Bytes already in the ring are used where they are.
  if (offset > streamPos_ && offset - streamPos_ < available_) {
    const uint32_t skip = static_cast<uint32_t>(offset - streamPos_);
    readPos_ = static_cast<uint32_t>((uint64_t{readPos_} + skip) % ringSize_);
    available_ -= skip;
    streamPos_ = offset;
    return;
  }
  readPos_ = writePos_ = 0;
  available_ = 0;
  streamPos_ = offset;
  // Brings the file position to a 4096-byte boundary of the file, so every
  // later read is aligned.
  const uint64_t absolute = file_->base() + dataOffset_ + offset;
  const uint32_t misalign = static_cast<uint32_t>(absolute % kBlock);
  // For example, an absolute offset of 5000 has misalign 904, so 3192 bytes are read and the next
  // file read starts at 8192.
  if (misalign != 0) (void)ReadIntoRing(kBlock - misalign);
}

// The file offset of the next byte to read into the ring.
bool FrameStream::ReadIntoRing(size_t n) {
  const uint64_t next = streamPos_ + available_;
  // Nothing is read at or past the end of the records. A request is cut to the bytes left and
  // refused outright when the ring lacks room.
  if (next >= dataSize_) return false;
  if (n > dataSize_ - next) n = static_cast<size_t>(dataSize_ - next);
  if (n > ringSize_ - available_) return false;
  const size_t got = FileRead(next, ring_ + writePos_, n);
  // A block that ran past the ring's end lands in the spare bytes and is
  // folded back to the start.
  if (writePos_ + got > ringSize_) {
    const size_t over = writePos_ + got - ringSize_;
    std::memmove(ring_, ring_ + ringSize_, over);
  }
  writePos_ = static_cast<uint32_t>((writePos_ + got) % ringSize_);
  available_ += static_cast<uint32_t>(got);
  // True only for a full read; a short read still adds what arrived to available_.
  return got == n;
}

void FrameStream::CopyFromRing(uint8_t* dst, size_t n) {
  // Copies up to the ring's end, then the wrapped remainder. n must not exceed available_.
  const size_t first = n < ringSize_ - readPos_ ? n : ringSize_ - readPos_;
  std::memcpy(dst, ring_ + readPos_, first);
  std::memcpy(dst + first, ring_, n - first);
  readPos_ = static_cast<uint32_t>((readPos_ + n) % ringSize_);
  available_ -= static_cast<uint32_t>(n);
  streamPos_ += n;
}

bool FrameStream::Read(uint8_t* dst, size_t n) {
  const size_t fromRing = n < available_ ? n : available_;
  CopyFromRing(dst, fromRing);
  dst += fromRing;
  n -= fromRing;
  // The ring is empty now, so the file position is streamPos_, a block boundary.
  while (n > kBlock) {
    size_t chunk = n / kBlock * kBlock;
    if (chunk > kLargestDirectRead) chunk = kLargestDirectRead;
    if (FileRead(streamPos_, dst, chunk) != chunk) return false;
    streamPos_ += chunk;
    dst += chunk;
    n -= chunk;
  }
  if (n == 0) return true;
  (void)ReadIntoRing(kBlock);
  if (available_ < n) return false;
  CopyFromRing(dst, n);
  return true;
}

bool FrameStream::ReadAheadStep() {
  // Requires a whole free block because ReadIntoRing refuses a request larger than the free room.
  if (!file_ || ringSize_ - available_ < kBlock) return false;
  const uint32_t before = available_;
  const uint32_t start = ZanthMilliseconds();
  (void)ReadIntoRing(kBlock);
  if (available_ == before) return false;
  stats_->readAheadBytes += available_ - before;
  stats_->readAheadTimeMs += ZanthMilliseconds() - start;
  if (available_ > stats_->largestReadAheadFill) stats_->largestReadAheadFill = available_;
  return true;
}

}  // namespace zanth
