#include "compressor/parallel.h"

#include <thread>
#include <vector>

namespace zanthc {

void ParallelFor(uint32_t count, int threads, const std::function<void(uint32_t, uint32_t)>& work) {
  // Small loops are not worth a thread.
  if (threads <= 1 || count < 256) {
    work(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  const uint32_t slice = (count + threads - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const uint32_t begin = slice * t;
    if (begin >= count) break;
    const uint32_t end = begin + slice < count ? begin + slice : count;
    helpers.emplace_back([&work, begin, end] { work(begin, end); });
  }
  work(0, slice < count ? slice : count);
  for (auto& h : helpers) h.join();
}

}  // namespace zanthc
