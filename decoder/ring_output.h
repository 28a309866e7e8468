#pragma once
// Writes a known number of bytes into a track ring, wrapping from its end to
// its start, and never more than that number.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zanth {

class RingOutput {
 public:
  // Caller's duty: pos lies in [start, end) and length does not exceed the ring.
  RingOutput(uint8_t* start, uint8_t* end, uint8_t* pos, uint32_t length)
      : start_(start), end_(end), pos_(pos), left_(length) {
    assert(start < end && pos >= start && pos < end);
    assert(length <= static_cast<size_t>(end - start));
  }

  // Bytes still to be written.
  uint32_t left() const { return left_; }

  // Writes min(count, left()) bytes.
  void Put(const uint8_t* bytes, size_t count) {
    count = std::min(count, static_cast<size_t>(left_));
    left_ -= static_cast<uint32_t>(count);
    while (count > 0) {
      const size_t run = std::min(count, static_cast<size_t>(end_ - pos_));
      std::memcpy(pos_, bytes, run);
      Advance(run);
      bytes += run;
      count -= run;
    }
  }

  // Writes `value` into every byte still to be written.
  void FillRest(uint8_t value) {
    while (left_ > 0) {
      const size_t run = std::min(static_cast<size_t>(left_), static_cast<size_t>(end_ - pos_));
      std::memset(pos_, value, run);
      Advance(run);
      left_ -= static_cast<uint32_t>(run);
    }
  }

 private:
  void Advance(size_t count) {
    pos_ += count;
    if (pos_ == end_) pos_ = start_;
  }

  uint8_t* start_;
  uint8_t* end_;
  uint8_t* pos_;
  uint32_t left_;
};

}  // namespace zanth
