#pragma once
// The lossless sound chunk coder: per channel the difference of each sample
// from the one before, sent with Huffman trees built for this chunk alone
// (one tree per channel for 8-bit sound, a low-byte and a high-byte tree per
// channel for 16-bit sound). The payload it writes is what DpcmDecode reads
// back to the very same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qelutil/sound/sound_format.h"

namespace qel::sound {

// Appends the payload for `bytes` bytes of PCM in `format` (a whole number of
// sample frames, at least one) to `out`; the payload is padded to a whole
// byte. Returns the number of payload bytes appended.
size_t DpcmEncode(const uint8_t* pcm, size_t bytes, const SoundFormat& format, std::vector<uint8_t>& out);

}  // namespace qel::sound
