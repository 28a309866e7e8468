#pragma once
// A bit stream in memory, written least significant bit first: bit k of the
// stream is bit (k mod 8) of byte (k div 8), as the decoder reads it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel {

class BitWriter {
 public:
  // Appends the `count` low bits of `bits` (count 0..32), first bit lowest.
  void PutBits(uint32_t bits, int count) {
    if (count <= 0) return;
    if (count < 32) bits &= (1u << count) - 1;
    pending_ |= uint64_t{bits} << pendingBits_;
    pendingBits_ += count;
    bitCount_ += static_cast<size_t>(count);
    while (pendingBits_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      pendingBits_ -= 8;
    }
  }

  // Ends a partial byte with zero bits.
  void ByteAlign() {
    if (pendingBits_ > 0) PutBits(0, 8 - pendingBits_);
  }

  size_t bitCount() const { return bitCount_; }

  // The whole bytes, with a partial last byte padded with zero bits.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = bytes_;
    if (pendingBits_ > 0) out.push_back(static_cast<uint8_t>(pending_));
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;
  int pendingBits_ = 0;
  size_t bitCount_ = 0;
};

}  // namespace qel
