#pragma once
// Time sources standing in for the old system's performance counter, tick
// count and multimedia timer.

#include <cstdint>

namespace platform {

// A monotonic high-resolution counter and its frequency (ticks per second).
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();

// Milliseconds of a coarse monotonic clock; wraps at 2^32 like the old tick count.
uint32_t TickCountMs();

// Gives up the processor for at least `ms` milliseconds; 0 yields the time slice.
void SleepMs(uint32_t ms);

}  // namespace platform
