#pragma once
// Every frame record of a Zanther file as the decoder library shows it
// (lines as stored, no Y mode), with the palette of each frame.

#include <cstdint>
#include <string>
#include <vector>

namespace zthtest {

struct DecodedFrames {
  uint32_t width = 0, height = 0, frameCount = 0, flags = 0;
  std::vector<std::vector<uint8_t>> pixels;    // width x height indices per record
  std::vector<std::vector<uint8_t>> palettes;  // 768 bytes per record
};

// Decodes the frames and the ring frame. False when the file does not open.
bool DecodeAllFrames(const std::string& path, DecodedFrames& decoded);

// Decodes `records` records in playback order, on through the ring frame (or
// frame 0 again) into the later laps: what a player shows one after another.
bool DecodeInPlayOrder(const std::string& path, uint32_t records, DecodedFrames& decoded);

}  // namespace zthtest
