#pragma once
// Conversion of 8-bit palette pictures to 32-bit pixels: the one place where
// the player's indexed surface becomes what a screen shows.

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes w x h pixels: dst[y * dstPitchPixels + x] = palette[src[y * srcPitch + x]].
// srcPitch is in bytes and may be negative (a bottom-up picture passed by its
// top visual row). Palette entries are 0x00RRGGBB (the texture's XRGB format;
// the top byte is ignored by the screen).
void ConvertIndexedRect(const uint8_t* src, ptrdiff_t srcPitch, uint32_t* dst, size_t dstPitchPixels, uint32_t w,
                        uint32_t h, const uint32_t palette[256]);

}  // namespace platform
