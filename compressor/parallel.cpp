#include "compressor/parallel.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zanthc {

void ParallelFor(uint32_t count, int threads, const std::function<void(uint32_t, uint32_t)>& work) {
  // Small loops are not worth a thread.
  if (threads <= 1 || count < 256) {
    work(0, count);
    return;
  }
  const uint32_t slice = (count + threads - 1) / threads;
  // Declared before the threads, so it outlives them on every path.
  std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
  std::vector<std::thread> helpers;
  // A joinable thread must never be destroyed (that ends the process): the
  // guard joins whatever was started when the calling thread's work or a
  // thread start throws.
  struct JoinAll {
    std::vector<std::thread>& threads;
    ~JoinAll() {
      for (std::thread& t : threads)
        if (t.joinable()) t.join();
    }
  } joinAll{helpers};
  helpers.reserve(static_cast<size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    const uint32_t begin = slice * t;
    if (begin >= count) break;
    const uint32_t end = begin + slice < count ? begin + slice : count;
    std::exception_ptr& failure = failures[static_cast<size_t>(t)];
    try {
      helpers.emplace_back([&work, &failure, begin, end] {
        try {
          work(begin, end);
        } catch (...) {
          failure = std::current_exception();
        }
      });
    } catch (const std::system_error& e) {
      throw ThreadStartError(std::string("cannot start a helper thread (") + e.code().message() + ")");
    }
  }
  work(0, slice < count ? slice : count);
  for (std::thread& h : helpers) h.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}

int CappedThreadCount(long requested) {
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp(requested, 1L, cores * kThreadsPerCore));
}

}  // namespace zanthc
