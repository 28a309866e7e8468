#pragma once
// Splits a loop over blocks between the calling thread and helper threads.
// The work of each index must not depend on the others, so the results are
// the same for any number of threads.

#include <cstdint>
#include <functional>

namespace zanthc {

// Calls work(begin, end) on `threads` (at least 1) consecutive slices of
// [0, count), the first on the calling thread; returns when all are done.
void ParallelFor(uint32_t count, int threads, const std::function<void(uint32_t begin, uint32_t end)>& work);

}  // namespace zanthc
