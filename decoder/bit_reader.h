#pragma once
// Reads a bit stream least significant bit first: bit k of the stream is bit
// (k mod 8) of byte (k div 8), and an n-bit field is read as n single bits, the
// first being the field's least significant bit.
//
// The reader never touches memory outside [data, data + size). Bits past the
// end read as 0 and set a sticky overrun flag, so a caller checks overrun()
// once per unit of work instead of after every read.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/byte_order.h"

namespace zanth {

class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next n bits (0 <= n <= 32) as a field, consuming them.
  uint32_t ReadBits(int n) {
    if (n == 0) return 0;
    if (n > 24) {
      uint32_t low = ReadBits(16);
      return low | (ReadBits(n - 16) << 16);
    }
    Fill(n);
    uint32_t v = static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1));
    buffer_ >>= n;
    count_ -= n;
    consumed_ += static_cast<size_t>(n);
    return v;
  }

  uint32_t ReadBit() { return ReadBits(1); }

  // The next n bits (n <= 24) without consuming them.
  uint32_t PeekBits(int n) {
    Fill(n);
    return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1));
  }

  // Consumes n bits (n <= 24) that were peeked.
  void SkipBits(int n) { (void)ReadBits(n); }

  // True once any read has gone past the end of the data.
  bool overrun() const { return consumed_ > size_ * 8; }

  // Bits consumed so far.
  size_t bitPosition() const { return consumed_; }

  // Bits still available before the end of the data.
  size_t bitsLeft() const { return consumed_ >= size_ * 8 ? 0 : size_ * 8 - consumed_; }

 private:
  // Makes at least n bits available; bytes past the end count as zero. Away
  // from the end it loads eight bytes at once and keeps the whole bytes that
  // fit, so the buffer holds at most 63 bits and nothing above count_.
  void Fill(int n) {
    if (count_ >= n) return;
    if (size_ >= 8 && next_ <= size_ - 8) {
      uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      const int bytes = (63 - count_) >> 3;
      word &= (uint64_t{1} << (bytes * 8)) - 1;
      buffer_ |= word << count_;
      next_ += static_cast<size_t>(bytes);
      count_ += bytes * 8;
      return;
    }
    while (count_ < n) {
      uint64_t byte = next_ < size_ ? data_[next_] : 0;
      ++next_;
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t next_ = 0;       // next byte to load into the buffer
  uint64_t buffer_ = 0;   // loaded bits not yet consumed, next bit lowest
  int count_ = 0;         // number of valid bits in buffer_ (never above 63)
  size_t consumed_ = 0;   // bits handed out
};

}  // namespace zanth
