// The allocator's alignment and batches, and the clock's monotonicity.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "decoder/allocator.h"
#include "decoder/clock.h"

namespace {

bool Aligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31u) == 0; }

TEST(Allocator, AlignedBlocksAndRejectedSizes) {
  EXPECT_EQ(ZanthAlloc(0), nullptr);
  EXPECT_EQ(ZanthAlloc(0xFFFFFFFFu), nullptr);
  ZanthFree(nullptr);
  for (size_t size : {size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{4096}, size_t{100000}}) {
    void* p = ZanthAlloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned32(p));
    std::memset(p, 0xAB, size);  // the whole block is usable (ASan checks the bounds)
    ZanthFree(p);
    void* again = ZanthAlloc(size);
    ASSERT_NE(again, nullptr);
    ZanthFree(again);
  }
}

TEST(Allocator, BatchHandsOutStaggeredDisjointBlocks) {
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  ZanthAllocLater(&a, 100);
  ZanthAllocLater(&b, 1);
  ZanthAllocLater(&c, 4096);
  void* block = ZanthAllocBatch(40);
  ASSERT_NE(block, nullptr);
  auto* base = static_cast<uint8_t*>(block);
  EXPECT_EQ(static_cast<uint8_t*>(a), base + 64);  // the extra size rounded up to 32
  EXPECT_TRUE(Aligned32(b));
  EXPECT_TRUE(Aligned32(c));
  // Each block starts past the previous one's reservation and at a new offset in a 1024-byte span.
  EXPECT_GE(static_cast<uint8_t*>(b), static_cast<uint8_t*>(a) + 100);
  EXPECT_GE(static_cast<uint8_t*>(c), static_cast<uint8_t*>(b) + 1);
  std::set<uintptr_t> offsets{(reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(base)) % 1024,
                              (reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(base)) % 1024,
                              (reinterpret_cast<uintptr_t>(c) - reinterpret_cast<uintptr_t>(base)) % 1024};
  EXPECT_EQ(offsets.size(), 3u);
  std::memset(a, 1, 100);
  std::memset(b, 2, 1);
  std::memset(c, 3, 4096);
  ZanthFree(block);
  // The list was cleared: the next batch holds only its own requests.
  void* d = nullptr;
  ZanthAllocLater(&d, 8);
  void* second = ZanthAllocBatch(0);
  EXPECT_EQ(d, second);
  ZanthFree(second);
}

TEST(Clock, NeverRunsBackwards) {
  uint32_t previous = ZanthMilliseconds();
  for (int i = 0; i < 200000; ++i) {
    const uint32_t now = ZanthMilliseconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

uint32_t FixedTime() { return 1234; }

TEST(Clock, TestSourceReplacesTheClock) {
  ZanthSetClockSourceForTesting(FixedTime);
  EXPECT_EQ(ZanthMilliseconds(), 1234u);
  ZanthSetClockSourceForTesting(nullptr);
  EXPECT_NE(ZanthMilliseconds(), 1234u);
}

}  // namespace
