#pragma once
// Snapshots of the surface: an 8-bit palette PNG of its pixels and shown
// palette, written when ZANTH_SNAPSHOT=path.png is set and the window closes.

#include <string>

namespace zanth {

struct DisplaySurface;

// Writes the surface (width x height, visual rows top first) with its
// palette. The file is written under a temporary name and renamed, so a
// failed write leaves no partial file. False when it cannot be written.
[[nodiscard]] bool WriteSurfacePng(const std::string& path, DisplaySurface& surface);

// The snapshot at window close, when ZANTH_SNAPSHOT names a file; a failure
// is reported on stderr.
void WriteSnapshotIfAsked(DisplaySurface& surface);

}  // namespace zanth
