#pragma once
// Row primitives on 8-bit pictures, used for bitmaps: copies with a key
// colour or a mask, byte replacement, and the darkest and brightest entries
// of a palette.
//
// The copies process `height` rows of `width` bytes. After each row the
// destination pointer advances by its row width plus `destSkip`, and every
// source (the source and, where there is one, the background or the mask) by
// its row width plus `sourceSkip`; a skip is pitch - width and may be negative
// for bottom-up pictures. The rectangles must not overlap the destination
// (except exactly, source == dest). The SIMD kernels are used when
// ZanthMMXMode says SIMD code is in use; the result is the same.

#include <cstddef>
#include <cstdint>

// dest = source.
void ZanthCopyRect(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip, uint32_t width,
                   uint32_t height);

// dest = source, except where source == key (dest kept there).
void ZanthCopyKeyed(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip, uint32_t width,
                    uint32_t height, uint8_t key);

// dest = source, or the background pixel where source == key. The
// background has the source's layout (it advances by sourceSkip).
void ZanthCopyKeyedOver(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip,
                        uint32_t width, uint32_t height, uint8_t key, const uint8_t* background);

// dest = source where the mask pixel is not key (dest kept where it is). The
// mask has the source's layout.
void ZanthCopyMasked(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip, uint32_t width,
                     uint32_t height, uint8_t key, const uint8_t* mask);

// Every byte of buffer[0, count) equal to `from` becomes `to` (count 0 does nothing).
void ZanthReplaceByte(uint8_t* buffer, size_t count, uint8_t from, uint8_t to);

// The index of the entry with the smallest brightest component, ties broken
// by the smallest component sum, then the lowest index; the first pure black
// entry wins at once.
uint32_t ZanthDarkestEntry(const uint8_t palette[256][3]);

// The index of the entry with the largest darkest component, ties broken by
// the largest component sum, then the highest index.
uint32_t ZanthBrightestEntry(const uint8_t palette[256][3]);
