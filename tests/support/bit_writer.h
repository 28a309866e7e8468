#pragma once
// A bit stream in the decoder's bit order: each value's bits are appended
// least significant first, and bit i of the stream is bit (i mod 8) of byte
// i / 8. Used by every test-side writer of trees, codes and chunks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zthtest {

class BitWriter {
 public:
  // Appends the `count` low bits of `value`, least significant first.
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1u);
  }
  void PutCode(uint32_t code, int length) { Put(code, length); }
  void PutBit(uint32_t bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(1u << (bits_ % 8));
    ++bits_;
  }
  void Append(const BitWriter& other) {
    for (size_t i = 0; i < other.bits_; ++i) PutBit((other.bytes_[i / 8] >> (i % 8)) & 1u);
  }
  // Pads with zero bits to a multiple of 32 bits.
  void AlignWord() {
    while (bits_ % 32 != 0) PutBit(0);
  }
  size_t bitCount() const { return bits_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

}  // namespace zthtest
