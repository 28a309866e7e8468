#pragma once
// Snapshots of the surface: an 8-bit palette PNG of its pixels and shown
// palette, written when ZANTH_SNAPSHOT=path.png is set and the window closes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zanth {

struct DisplaySurface;

// Writes the surface (width x height, visual rows top first) with its
// palette. The file is written under a temporary name and renamed, so a
// failed write leaves no partial file. False when it cannot be written.
[[nodiscard]] bool WriteSurfacePng(const std::string& path, DisplaySurface& surface);

// Writes an 8-bit picture (rows top first, `pitch` bytes apart) with its
// colours (0xRRGGBB) as a palette PNG, in the same way.
[[nodiscard]] bool WritePalettePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                                   ptrdiff_t pitch, const uint32_t colours[256]);

// The path ZANTH_SNAPSHOT names (empty when not set); programs make it
// absolute at start-up (platform::AnchorOutputSettings).
std::string SnapshotPathFromEnvironment();

// The snapshot at window close, when ZANTH_SNAPSHOT names a file; a failure
// is reported on stderr.
void WriteSnapshotIfAsked(DisplaySurface& surface);

}  // namespace zanth
