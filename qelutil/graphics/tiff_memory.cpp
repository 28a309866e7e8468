/*
 * Lets libtiff read and write a TiffMemory buffer through client callbacks. Reads copy from the
 * byte vector at the cursor `at`, writes grow the vector, and seeks move the cursor, with writes
 * and seeks capped at 2 GiB. OpenTiffMemory rewinds the cursor and, on its first call, sends
 * libtiff warnings to a no-op and its errors to a per-thread counter that TiffErrorCount returns.
 */
#include "qelutil/graphics/tiff_memory.h"

#include <cstring>

namespace qel::graphics {
namespace {

// The furthest a write or seek may reach; past it, Write returns 0 and Seek returns -1.
constexpr uint64_t kMaxTiffBytes = 1ull << 31;

tmsize_t Read(thandle_t h, void* dst, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  if (n <= 0) return 0;
  if (m->at >= m->bytes.size()) {
    m->shortRead = true;
    return 0;
  }
  // A read past the end is cut short and flagged: with 10 bytes and `at` at 8, asking for 4 copies
  // 2, sets shortRead and returns 2.
  uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), m->bytes.size() - m->at);
  if (take < static_cast<uint64_t>(n)) m->shortRead = true;
  std::memcpy(dst, m->bytes.data() + m->at, take);
  m->at += take;
  return static_cast<tmsize_t>(take);
}

tmsize_t Write(thandle_t h, void* src, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  if (n <= 0) return 0;
  uint64_t end = m->at + static_cast<uint64_t>(n);
  if (end > kMaxTiffBytes) return 0;
  // A write after a seek past the end grows the vector, and resize zero-fills the gap.
  if (end > m->bytes.size()) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->at, src, static_cast<size_t>(n));
  m->at = end;
  return n;
}

toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
  uint64_t target = base + offset;
  if (target > kMaxTiffBytes) return static_cast<toff_t>(-1);
  m->at = target;
  return target;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<TiffMemory*>(h)->bytes.size(); }
// Returning 0 offers no mapping, so libtiff goes through Read instead.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

thread_local int gErrors = 0;
void Quiet(const char*, const char*, va_list) {}
// Errors are only counted, never printed, and the count only grows.
void Count(const char*, const char*, va_list) { ++gErrors; }

}  // namespace

int TiffErrorCount() { return gErrors; }

TIFF* OpenTiffMemory(TiffMemory& memory, const char* mode) {
  // The lambda in this static initialiser runs once, on the first open from any thread.
  static const bool silenced = [] {
    TIFFSetWarningHandler(Quiet);
    TIFFSetErrorHandler(Count);
    return true;
  }();
  (void)silenced;
  memory.at = 0;
  return TIFFClientOpen("memory", mode, &memory, Read, Write, Seek, Close, Size, Map, Unmap);
}

}  // namespace qel::graphics
