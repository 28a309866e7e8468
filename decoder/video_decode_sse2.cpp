// The SSE2 video decoders: the same run loop with block kernels that build
// and convert whole blocks in vector registers.

#include "decoder/video_decode.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include "decoder/video_decode_impl.h"

namespace zanth {
namespace video_detail {
namespace {

struct Sse2Kernels {
  static void TwoColour(uint8_t px[16], uint32_t low, uint32_t high, uint32_t pattern) {
    // Byte i of the block takes bit i of the pattern: spread the pattern's
    // low byte over bytes 0-7 and its high byte over bytes 8-15, then test
    // one bit per byte.
    const __m128i spread = _mm_set_epi8(
        static_cast<char>(pattern >> 8), static_cast<char>(pattern >> 8), static_cast<char>(pattern >> 8),
        static_cast<char>(pattern >> 8), static_cast<char>(pattern >> 8), static_cast<char>(pattern >> 8),
        static_cast<char>(pattern >> 8), static_cast<char>(pattern >> 8), static_cast<char>(pattern),
        static_cast<char>(pattern), static_cast<char>(pattern), static_cast<char>(pattern),
        static_cast<char>(pattern), static_cast<char>(pattern), static_cast<char>(pattern),
        static_cast<char>(pattern));
    const __m128i bitOfByte =
        _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i mask = _mm_cmpeq_epi8(_mm_and_si128(spread, bitOfByte), bitOfByte);
    const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
    const __m128i hi = _mm_set1_epi8(static_cast<char>(high));
    const __m128i out = _mm_or_si128(_mm_and_si128(mask, hi), _mm_andnot_si128(mask, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
  }

  static void Fill(uint8_t px[16], uint32_t colour) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_set1_epi8(static_cast<char>(colour)));
  }

  template <int Bpp, YMode Y>
  static void Put(uint8_t* dst, ptrdiff_t pitch, const uint8_t px[16], const uint16_t* colours) {
    if constexpr (Bpp == 1) {
      const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
      // Four 4-byte rows: extract by shifting the register.
      __m128i v = all;
      for (int r = 0; r < 4; ++r) {
        const int32_t row = _mm_cvtsi128_si32(v);
        v = _mm_srli_si128(v, 4);
        Store<4, Y>(dst, pitch, r, &row);
      }
    } else {
      // Table look-ups have no SSE2 form; the rows are gathered and stored 8 bytes at a time.
      for (int r = 0; r < 4; ++r) {
        const __m128i row = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(colours[px[4 * r + 3]]),
                                          static_cast<short>(colours[px[4 * r + 2]]),
                                          static_cast<short>(colours[px[4 * r + 1]]),
                                          static_cast<short>(colours[px[4 * r]]));
        if constexpr (Y == YMode::kNone) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * pitch), row);
        } else {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * r * pitch), row);
          if constexpr (Y == YMode::kDouble) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * r + 1) * pitch), row);
        }
      }
    }
  }

  template <int Bytes, YMode Y>
  static void Store(uint8_t* dst, ptrdiff_t pitch, int r, const void* line) {
    if constexpr (Y == YMode::kNone) {
      std::memcpy(dst + r * pitch, line, Bytes);
    } else {
      std::memcpy(dst + 2 * r * pitch, line, Bytes);
      if constexpr (Y == YMode::kDouble) std::memcpy(dst + (2 * r + 1) * pitch, line, Bytes);
    }
  }
};

}  // namespace
}  // namespace video_detail

const VideoDecoderTable* Sse2VideoDecoders() {
  static const bool supported = __builtin_cpu_supports("sse2");
  static const VideoDecoderTable table = video_detail::MakeTable<video_detail::Sse2Kernels>();
  return supported ? &table : nullptr;
}

}  // namespace zanth

#else

namespace zanth {
const VideoDecoderTable* Sse2VideoDecoders() { return nullptr; }
}  // namespace zanth

#endif
