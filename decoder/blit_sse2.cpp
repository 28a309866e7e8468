// The SSE2 row kernels: 16 pixels at a time, the rest of a row byte by byte.
// They write exactly the bytes the plain kernels write.

#include "decoder/blit_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstring>

namespace zanth {
namespace {

// These are unaligned loads and stores, so rows need no particular alignment.
__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Put(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
void Store16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }

void Double8(uint8_t* dest, const uint8_t* source, uint32_t width) {
  uint32_t i = 0;
  for (; i + 16 <= width; i += 16) {
    const __m128i v = Load(source + i);
    // Unpacking a register with itself pairs each byte with a copy, so 16 source bytes fill 32
    // destination bytes.
    Put(dest + 2 * i, _mm_unpacklo_epi8(v, v));
    Put(dest + 2 * i + 16, _mm_unpackhi_epi8(v, v));
  }
  // The tail of fewer than 16 pixels uses the plain loop, so any width works without reading past
  // the row.
  for (; i < width; ++i) dest[2 * i] = dest[2 * i + 1] = source[i];
}

// Eight colours gathered from the table into one register.
__m128i Gather8(const uint8_t* s, const uint16_t* colours) {
  // _mm_set_epi16 takes lanes highest first, so s[0]'s colour is stored first, as in the plain
  // kernel.
  return _mm_set_epi16(static_cast<short>(colours[s[7]]), static_cast<short>(colours[s[6]]),
                       static_cast<short>(colours[s[5]]), static_cast<short>(colours[s[4]]),
                       static_cast<short>(colours[s[3]]), static_cast<short>(colours[s[2]]),
                       static_cast<short>(colours[s[1]]), static_cast<short>(colours[s[0]]));
}

void Convert16(uint8_t* dest, const uint8_t* source, uint32_t width, const uint16_t* colours) {
  uint32_t i = 0;
  for (; i + 8 <= width; i += 8) Put(dest + 2 * i, Gather8(source + i, colours));
  for (; i < width; ++i) Store16(dest + 2 * i, colours[source[i]]);
}

void Double16(uint8_t* dest, const uint8_t* source, uint32_t width, const uint16_t* colours) {
  uint32_t i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m128i v = Gather8(source + i, colours);
    // Duplicating each 16-bit lane writes every colour twice: pixels 0-3 fill the first 16 bytes
    // and pixels 4-7 the next 16.
    Put(dest + 4 * i, _mm_unpacklo_epi16(v, v));
    Put(dest + 4 * i + 16, _mm_unpackhi_epi16(v, v));
  }
  for (; i < width; ++i) {
    Store16(dest + 4 * i, colours[source[i]]);
    Store16(dest + 4 * i + 2, colours[source[i]]);
  }
}

// dest = keep ? dest : value, by byte masks.
__m128i Select(__m128i keep, __m128i dest, __m128i value) {
  // Compare masks are bytes of 0xFF or 0x00, so each byte comes wholly from dest or from value.
  return _mm_or_si128(_mm_and_si128(keep, dest), _mm_andnot_si128(keep, value));
}

void Keyed(uint8_t* dest, const uint8_t* source, uint32_t width, uint8_t key) {
  const __m128i k = _mm_set1_epi8(static_cast<char>(key));
  uint32_t i = 0;
  for (; i + 16 <= width; i += 16) {
    const __m128i s = Load(source + i);
    // Where the source equals key, the loaded destination byte is written back unchanged.
    Put(dest + i, Select(_mm_cmpeq_epi8(s, k), Load(dest + i), s));
  }
  for (; i < width; ++i)
    if (source[i] != key) dest[i] = source[i];
}

void KeyedOver(uint8_t* dest, const uint8_t* source, const uint8_t* background, uint32_t width, uint8_t key) {
  const __m128i k = _mm_set1_epi8(static_cast<char>(key));
  uint32_t i = 0;
  for (; i + 16 <= width; i += 16) {
    const __m128i s = Load(source + i);
    Put(dest + i, Select(_mm_cmpeq_epi8(s, k), Load(background + i), s));
  }
  for (; i < width; ++i) dest[i] = source[i] != key ? source[i] : background[i];
}

void Masked(uint8_t* dest, const uint8_t* source, const uint8_t* mask, uint32_t width, uint8_t key) {
  const __m128i k = _mm_set1_epi8(static_cast<char>(key));
  uint32_t i = 0;
  for (; i + 16 <= width; i += 16) {
    // Bytes whose mask equals key keep dest.
    const __m128i keep = _mm_cmpeq_epi8(Load(mask + i), k);
    Put(dest + i, Select(keep, Load(dest + i), Load(source + i)));
  }
  for (; i < width; ++i)
    if (mask[i] != key) dest[i] = source[i];
}

}  // namespace

const BlitKernels* Sse2BlitKernels() {
  // Both statics are initialised on the first call only.
  static const bool supported = __builtin_cpu_supports("sse2");
  static const BlitKernels kernels{true, Double8, Convert16, Double16, Keyed, KeyedOver, Masked};
  return supported ? &kernels : nullptr;
}

}  // namespace zanth

#else

namespace zanth {
// Other processors get null, so ChosenBlitKernels falls back to the plain set.
const BlitKernels* Sse2BlitKernels() { return nullptr; }
}  // namespace zanth

#endif
