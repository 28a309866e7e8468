#pragma once
// The decoder library runs on little-endian machines only: the bit reader
// loads whole words, the video kernels build masks from words, and decoded
// 16-bit samples go to the rings as they are in memory, all in the file's own
// little-endian order. Every file that relies on this includes this header,
// so a build for a big-endian machine stops here instead of decoding wrongly.

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the Zanther decoder library supports little-endian machines only");
