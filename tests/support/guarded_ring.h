#pragma once
// A ring buffer for decoder output with guard bytes on both sides that must
// never change: whatever is written past either end shows in GuardsIntact().

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zthtest {

class GuardedRing {
 public:
  explicit GuardedRing(size_t size) : memory_(size + 2 * kGuard, kMark), size_(size) {}
  uint8_t* start() { return memory_.data() + kGuard; }
  uint8_t* end() { return start() + size_; }
  size_t size() const { return size_; }
  // The byte at `offset`, wrapping.
  uint8_t* at(size_t offset) { return start() + offset % size_; }
  // The `count` bytes from `offset` on, wrapping.
  std::vector<uint8_t> Read(size_t offset, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(*at(offset + i));
    return out;
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (memory_[i] != kMark || memory_[memory_.size() - 1 - i] != kMark) return false;
    }
    return true;
  }

 private:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kMark = 0xEE;
  std::vector<uint8_t> memory_;
  size_t size_;
};

}  // namespace zthtest
