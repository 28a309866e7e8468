#include "decoder/allocator.h"

#include <cstdlib>
#include <vector>

namespace {

// Every block carries 64 bytes of head room: the returned address is the raw
// address rounded up to 32 bytes and at least 33 bytes past the raw start, so
// the byte below it can hold the distance back to the raw start.
constexpr size_t kHeadRoom = 64;
constexpr size_t kLargestRequest = 0xFFFFFFFEu;

struct PendingRequest {
  void** slot;
  size_t offset;
};

struct BatchState {
  std::vector<PendingRequest> requests;
  size_t total = 0;
};

BatchState& Batch() {
  static BatchState state;
  return state;
}

}  // namespace

void* ZanthAlloc(size_t size) {
  if (size == 0 || size > kLargestRequest) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeadRoom));
  if (!raw) return nullptr;
  const size_t offset = kHeadRoom - (reinterpret_cast<uintptr_t>(raw) & 31u);
  unsigned char* block = raw + offset;
  block[-1] = static_cast<unsigned char>(offset);
  block[-2] = 0;  // owner: our own heap (3 would mark a caller-installed allocator)
  return block;
}

void ZanthFree(void* block) {
  if (!block) return;
  auto* p = static_cast<unsigned char*>(block);
  std::free(p - p[-1]);
}

void ZanthAllocLater(void** slot, size_t size) {
  BatchState& b = Batch();
  if (b.requests.capacity() == 0) b.requests.reserve(32);
  const size_t aligned = (size + 31) & ~size_t{31};
  const size_t stagger = ((b.total / 32 - aligned / 32 + 1) % 32) * 32;
  b.requests.push_back({slot, b.total});
  b.total += aligned + stagger;
}

void* ZanthAllocBatch(size_t extraSize) {
  BatchState& b = Batch();
  const size_t extra = (extraSize + 31) & ~size_t{31};
  auto* block = static_cast<unsigned char*>(ZanthAlloc(b.total + extra));
  if (block) {
    for (const PendingRequest& r : b.requests) *r.slot = block + extra + r.offset;
  }
  b.requests.clear();
  b.total = 0;
  return block;
}
