// The split of the block loop over threads: every index once, helpers joined
// on every path, a failure to start a thread reported, a sane thread count.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "compressor/parallel.h"
#include "compressor/zanthc.h"

namespace zanthc {
namespace {

TEST(ParallelFor, EveryIndexOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 7, 64}) {
    std::vector<std::atomic<int>> seen(1000);
    ParallelFor(1000, threads, [&](uint32_t begin, uint32_t end) {
      for (uint32_t i = begin; i < end; ++i) ++seen[i];
    });
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << threads << " threads, index " << i;
  }
}

// Work that throws, on the calling thread or a helper, is rethrown once every
// helper has ended (a joinable thread destroyed on the way would end the
// process instead). Runs in a child process; its exit code says what happened.
[[noreturn]] void ThrowFromSlice(uint32_t thrower) {
  std::atomic<int> finished{0};
  try {
    ParallelFor(1024, 4, [&](uint32_t begin, uint32_t) {
      if (begin == thrower) throw std::runtime_error("bad block");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++finished;
    });
  } catch (const std::runtime_error&) {
    std::_Exit(finished == 3 ? 0 : 2);
  }
  std::_Exit(3);
}

TEST(ParallelFor, WorkThatThrowsIsRethrownAfterTheJoin) {
  // The calling thread's slice, then a helper's.
  EXPECT_EXIT(ThrowFromSlice(0), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ThrowFromSlice(512), ::testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
#define ZANTH_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANTH_NO_ADDRESS_LIMIT 1
#endif
#endif

// Leaves room for a little heap, not for 64 thread stacks of megabytes each,
// and asks for them.
[[noreturn]] void StartThreadsWithoutMemory() {
  unsigned long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = pages * 4096 + (16u << 20);
  const rlimit rl{limit, limit};
  if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(4);
  try {
    ParallelFor(1 << 20, 64, [](uint32_t, uint32_t) {});
  } catch (const ThreadStartError& e) {
    std::_Exit(std::string(e.what()).find("cannot start a helper thread") == 0 ? 0 : 2);
  }
  std::_Exit(3);
}

// A helper that cannot start is an error the caller can report, and the
// helpers already running are joined.
TEST(ParallelFor, ThreadThatCannotStartIsReported) {
#ifdef ZANTH_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
  EXPECT_EXIT(StartThreadsWithoutMemory(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(ParallelFor, ThreadCountIsCappedByTheCores) {
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(CappedThreadCount(0), 1);
  EXPECT_EQ(CappedThreadCount(-5), 1);
  EXPECT_EQ(CappedThreadCount(2), std::min<long>(2, cores * kThreadsPerCore));
  EXPECT_EQ(CappedThreadCount(100000), cores * kThreadsPerCore);
  EXPECT_EQ(CappedThreadCount(LONG_MAX), cores * kThreadsPerCore);
  // The variable that sets it for a run.
  for (const char* value : {"100000", "99999999999999999999", "-3", "junk"}) {
    setenv("ZANTHC_THREADS", value, 1);
    Settings s;
    ASSERT_EQ(ParseCommandLine("in.flc out.zth", s), ParseResult::kOk);
    EXPECT_GE(s.threads, 1) << value;
    EXPECT_LE(s.threads, cores * kThreadsPerCore) << value;
  }
  unsetenv("ZANTHC_THREADS");
}

}  // namespace
}  // namespace zanthc
