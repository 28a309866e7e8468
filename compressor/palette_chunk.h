#pragma once
// The palette chunk of a frame record: opcodes that rebuild the decoder's
// palette from the one it holds (keep runs, copy runs, new colours with 6-bit
// components), preceded by the chunk length in 4-byte units.

#include <cstdint>
#include <vector>

namespace zanthc {

// Encodes the change from `last` (the palette the decoder holds, as 8-bit
// colours) to `now` (768 bytes each). Keep and copy runs are used only when
// `allowRuns` (not on key frames other than frame 0); without them every
// entry is spelled out. Returns false, with `chunk` empty, when nothing
// changed; otherwise `chunk` holds the whole chunk, length byte first, padded
// to a multiple of 4 bytes.
bool EncodePaletteChunk(const uint8_t* last, const uint8_t* now, bool allowRuns, std::vector<uint8_t>& chunk);

}  // namespace zanthc
