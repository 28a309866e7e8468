#pragma once
// The player's millisecond clock.

#include <cstdint>

// Milliseconds since the first call (which returns 0). Follows the
// high-resolution counter, but when the counter and the coarse tick count
// drift apart by more than 200 ms it follows the tick count; it never runs
// backwards. Wraps at 2^32.
uint32_t ZanthMilliseconds();

// Tests replace the time source: while `source` is set, ZanthMilliseconds
// returns what it returns. Null restores the real clock.
using ZanthClockSource = uint32_t (*)();
void ZanthSetClockSourceForTesting(ZanthClockSource source);
