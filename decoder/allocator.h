#pragma once
// The player's allocator: 32-byte aligned blocks for every buffer of the
// decoder and the interpreter.

#include <cstddef>
#include <cstdint>

// A block of at least `size` bytes aligned to 32 bytes, or null. Size 0 and
// sizes of 0xFFFFFFFF or more give null. The memory is not cleared.
void* ZanthAlloc(size_t size);

// Releases a block from ZanthAlloc; null is ignored.
void ZanthFree(void* block);

// Batched allocation: ZanthAllocLater records that *slot wants `size` bytes;
// ZanthAllocBatch makes one ZanthAlloc for every recorded request plus
// `extraSize` bytes at the front, stores each request's pointer in its slot,
// clears the list and returns the whole block (to be given to ZanthFree), or
// null (then no slot is written and the list is cleared). Successive requests
// start at staggered offsets within a 1024-byte span so that tables used
// together do not share cache sets.
void ZanthAllocLater(void** slot, size_t size);
void* ZanthAllocBatch(size_t extraSize);
