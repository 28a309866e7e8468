/*
 * Built on clock_gettime's monotonic clocks; the counter is in nanoseconds, so its frequency is
 * fixed at 10^9.
 */
#include "platform/time.h"

#include <sched.h>
#include <time.h>

namespace platform {

uint64_t PerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t PerformanceFrequency() { return 1000000000ull; }

uint32_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  // Truncating to 32 bits wraps about every 49.7 days.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void SleepMs(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the time left into ts, so an interrupted sleep goes on for the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace platform
