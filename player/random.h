#pragma once
// The script's random number generator: one 32-bit state, stepped as
// state = state x 214013 + 2531011 (modulo 2^32); each output is bits 16 to 30
// of the new state, a value from 0 to 32767. The same seed always gives the
// same sequence. The program seeds it with the clock at start; RANDOMIZE seeds
// it from a script.

#include <cstdint>

namespace zanth {

inline constexpr uint32_t kRandomOutputMax = 32767;

// Sets the generator state.
void RandomSeed(uint32_t seed);

// Steps the generator and returns its output, 0..kRandomOutputMax.
uint32_t RandomNext();

// A value from 0 to maximum drawn from one output r:
// (r x (maximum + 1)) / 32767, truncated and capped at maximum, so maximum
// itself comes out only for the largest outputs. A negative maximum has no
// range to draw from and gives 0 without stepping the generator.
int32_t RandomUpTo(int32_t maximum);

}  // namespace zanth
