/*
 * Keeps one process-wide clock state that the first ZanthMilliseconds call sets up by recording
 * the counter, its frequency and the tick count, returning 0. Later calls turn counter ticks into
 * milliseconds and add a running correction. The result never steps backwards. While a test source
 * is set, it is returned and the state is left alone.
 */
#include "decoder/clock.h"

#include "platform/time.h"

namespace {

struct ClockState {
  bool started = false;
  uint64_t base = 0;
  uint64_t frequency = 0;
  uint32_t lastTick = 0;
  uint32_t lastResult = 0;
  uint32_t correction = 0;
  ZanthClockSource override = nullptr;
};

ClockState& State() {
  static ClockState state;
  return state;
}

}  // namespace

void ZanthSetClockSourceForTesting(ZanthClockSource source) { State().override = source; }

uint32_t ZanthMilliseconds() {
  ClockState& s = State();
  if (s.override) return s.override();
  if (!s.started) {
    s.started = true;
    s.frequency = platform::PerformanceFrequency();
    s.base = platform::PerformanceCounter();
    s.lastTick = platform::TickCountMs();
    s.lastResult = 0;
    return 0;
  }
  const uint64_t elapsed = platform::PerformanceCounter() - s.base;
  // Split the product so that it cannot overflow 64 bits however long we run.
  const uint64_t wholeSeconds = elapsed / s.frequency;
  const uint64_t rest = elapsed % s.frequency;
  uint32_t ms = static_cast<uint32_t>(wholeSeconds * 1000 + rest * 1000 / s.frequency) + s.correction;

  const uint32_t tick = platform::TickCountMs();
  const int32_t counterProgress = static_cast<int32_t>(ms - s.lastResult);
  const int32_t tickProgress = static_cast<int32_t>(tick - s.lastTick);
  const int32_t drift = tickProgress - counterProgress;
  // Drift is measured since the last accepted result. For example, if the counter gained 10 ms
  // while the tick count gained 500, the drift is 490; it is added now and stays in every later
  // reading.
  if (drift > 200 || drift < -200) {
    s.correction += static_cast<uint32_t>(drift);
    ms += static_cast<uint32_t>(drift);
  }
  // A step above 0xC0000000 is taken as going backwards, so the previous result is repeated and
  // lastTick is kept.
  if (static_cast<uint32_t>(ms - s.lastResult) > 0xC0000000u) return s.lastResult;
  s.lastResult = ms;
  s.lastTick = tick;
  return ms;
}
