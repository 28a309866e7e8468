#pragma once
// Writes a bit stream in the order the decoder reads it: bit k of the stream
// is bit (k mod 8) of byte (k div 8), and an n-bit field goes out least
// significant bit first.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanth {

class BitSink {
 public:
  explicit BitSink(std::vector<uint8_t>& bytes) : bytes_(bytes), start_(bytes.size()) {}

  // Appends the low `count` bits of value (count <= 32).
  void Put(uint32_t value, int count) {
    while (count > 0) {
      if (used_ == 0) bytes_.push_back(0);
      const int take = count < 8 - used_ ? count : 8 - used_;
      bytes_.back() |= static_cast<uint8_t>((value & ((1u << take) - 1)) << used_);
      value >>= take;
      count -= take;
      used_ = (used_ + take) & 7;
      bits_ += static_cast<size_t>(take);
    }
  }
  void PutBit(uint32_t bit) { Put(bit & 1u, 1); }

  // Pads with zero bits to a whole number of 32-bit words counted from the
  // first byte this sink wrote.
  void AlignWord() {
    while (bits_ % 32 != 0) Put(0, 1);
  }

  size_t bitCount() const { return bits_; }
  size_t byteCount() const { return bytes_.size() - start_; }

 private:
  std::vector<uint8_t>& bytes_;
  size_t start_;
  size_t bits_ = 0;
  int used_ = 0;  // bits used in the last byte (0 = full or none)
};

}  // namespace zanth
