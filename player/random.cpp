/*
 * Keeps the generator's one state in a function-local static that all three functions share.
 * RandomUpTo takes exactly one step for each call with a nonnegative maximum.
 */
#include "player/random.h"

namespace zanth {
namespace {

uint32_t& State() {
  static uint32_t state = 0;
  return state;
}

}  // namespace

void RandomSeed(uint32_t seed) { State() = seed; }

uint32_t RandomNext() {
  uint32_t& state = State();
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFFu;
}

int32_t RandomUpTo(int32_t maximum) {
  if (maximum < 0) return 0;
  // r x (maximum + 1) needs up to 15 + 31 bits.
  const uint64_t r = RandomNext();
  const uint64_t scaled = r * (static_cast<uint64_t>(maximum) + 1) / kRandomOutputMax;
  // Only r = 32767 can pass maximum. With maximum 9 it scales to 10 and is capped to 9.
  return scaled > static_cast<uint64_t>(maximum) ? maximum : static_cast<int32_t>(scaled);
}

}  // namespace zanth
