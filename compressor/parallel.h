#pragma once
// Splits a loop over blocks between the calling thread and helper threads.
// The work of each index must not depend on the others, so the results are
// the same for any number of threads.

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace zanthc {

// A helper thread could not be started (the system is out of threads or of
// memory for their stacks). what() says why.
class ThreadStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Calls work(begin, end) on `threads` (at least 1) consecutive slices of
// [0, count), the first on the calling thread; returns when all are done.
// Every helper that was started is joined on every path. When `work` throws
// (on any thread), the first exception is rethrown once all slices have
// ended; when a helper cannot be started, ThreadStartError is thrown once the
// helpers already running have ended.
void ParallelFor(uint32_t count, int threads, const std::function<void(uint32_t begin, uint32_t end)>& work);

// More threads than cores only cost memory and switching: the most a run
// uses is the machine's cores times this factor.
constexpr int kThreadsPerCore = 4;

// The thread count for a request (ZANTHC_THREADS): below 1 becomes 1, above
// the cores times kThreadsPerCore becomes that.
int CappedThreadCount(long requested);

}  // namespace zanthc
