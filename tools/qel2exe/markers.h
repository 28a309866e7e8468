#pragma once
// The marker regions of a player executable, where the bundler writes the
// bundle string that tells the player its switches and where its appended
// videos start. Searched in this order:
//   1. 64 UTF-16 "~" at p and again at p + 896: 1024 bytes, the string in
//      UTF-16, shorter than 512 characters;
//   2. the same with the second run at p + 384: 512 bytes, UTF-16, shorter
//      than 256 characters;
//   3. "SELFPLAY" at p and "ZANTHER!" at p + 216: the string in single bytes
//      from p + 8, shorter than 224 characters.
// The string is written without a terminating zero; the rest of the region
// keeps what the player had there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qelutil/qel_file.h"

namespace qel2exe {

enum class MarkerKind { kWide1024, kWide512, kNarrow };

struct MarkerRegion {
  MarkerKind kind = MarkerKind::kWide1024;
  uint64_t position = 0;  // file offset of the first pattern
};

// Characters the region of a kind can take (the string must be shorter).
size_t MarkerCapacity(MarkerKind kind);

// The first position in `file` where `first`, then `gap` bytes later
// `second`, are found. Reads the file in windows of 32768 bytes that overlap
// by first.size() - 1 bytes, so that no position is missed.
std::optional<uint64_t> FindPattern(qel::QelFile* file, const std::vector<uint8_t>& first, uint64_t gap,
                                    const std::vector<uint8_t>& second);

// The first region found, trying the kinds in order.
std::optional<MarkerRegion> FindMarkerRegion(qel::QelFile* file);

// The bytes written at the region's position: UTF-16 (each character
// followed by a zero byte) for the "~" regions, from p + 8 in single bytes
// for the third kind (the returned offset says where).
struct MarkerWrite {
  uint64_t position = 0;
  std::vector<uint8_t> bytes;
};
MarkerWrite EncodeBundleString(const MarkerRegion& region, const std::string& bundle);

// " :offset" for each video, a blank and the player switches, then blanks
// trimmed at both ends.
std::string MakeBundleString(const std::vector<uint64_t>& offsets, const std::string& switches);

// n rounded up to a multiple of 512.
constexpr uint64_t RoundUp512(uint64_t n) { return (n + 511) / 512 * 512; }

}  // namespace qel2exe
