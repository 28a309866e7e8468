#pragma once
// The files zthdump writes: 8-bit palette PNGs and PCM WAVs.

#include <cstdint>
#include <string>
#include <vector>

namespace zthdump {

// Writes a width x height image of palette indices with its 256-entry RGB
// palette. False (with errno-style reason lost) when the file cannot be written.
[[nodiscard]] bool WritePalettePng(const std::string& path, const uint8_t* indices, uint32_t width, uint32_t height,
                                   const uint8_t palette[256][3]);

// Writes PCM as a WAV file (8-bit unsigned or 16-bit signed little-endian).
[[nodiscard]] bool WriteWav(const std::string& path, const std::vector<uint8_t>& pcm, uint32_t sampleRate,
                            uint16_t channels, uint16_t bitsPerSample);

}  // namespace zthdump
