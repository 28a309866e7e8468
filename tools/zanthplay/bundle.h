#pragma once
// A ZanthPlay that carries its videos: the bundler (QEL2EXE) copies this
// program, writes a bundle string into its marker region and appends Zanther
// files at multiples of 512 bytes. The region is 1024 bytes: 64 UTF-16 "~"
// at its start and 64 more at byte 896, zeros between. The bundler writes
// the string over its start in UTF-16, without a terminating zero, so it
// ends at the first zero or at the "~" left over from the markers.
//
// The string holds " :offset" for each video (its position in this
// program's own file) and then the player switches, for example
// ":10240 :11264 --loop".

#include <cstdint>
#include <string>
#include <vector>

namespace zanthplay {

struct Bundle {
  bool present = false;
  std::vector<uint64_t> offsets;       // where each video starts in the executable
  std::vector<std::string> switches;   // words after the offsets
};

// The bundle string in this program's own marker region ("" when unbundled).
std::string OwnBundleString();

// Parses a bundle string read from a marker region of 512 UTF-16 characters
// (`region` as it stands in memory).
std::string BundleStringFromRegion(const uint16_t* region, size_t characters);

// Splits a bundle string into offsets and switch words.
Bundle ParseBundle(const std::string& text);

}  // namespace zanthplay
