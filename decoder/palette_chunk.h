#pragma once
// The palette chunk: opcodes that rebuild the 256-entry palette from the
// previous one.
//
//   1xxxxxxx            keep run: the next x + 1 entries stay as they were
//   01xxxxxx s          copy run: the next x + 1 entries take the previous
//                       palette's entries s, s + 1, ...
//   00rrrrrr gg bb      one new colour, 6-bit components
//
// Runs always read the previous palette, never the one being built. A run
// that would pass entry 255 ends there; a copy whose source would pass entry
// 255 leaves those entries as they were. Bytes after the opcode that
// completes entry 255 are padding.

#include <cstddef>
#include <cstdint>

namespace zanth {

enum class PaletteStatus { kOk, kTruncated, kCorrupt };

// 6-bit component to 8 bits: 0 -> 0, 32 -> 130, 63 -> 255.
inline uint8_t ExpandComponent(uint32_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

// Applies the opcodes (`size` bytes after the chunk's length byte) to
// `palette`. On kTruncated (opcodes end before entry 255) or kCorrupt (a
// component above 63) the palette is left unchanged.
[[nodiscard]] PaletteStatus ApplyPaletteChunk(const uint8_t* opcodes, size_t size, uint8_t palette[256][3]);

}  // namespace zanth
