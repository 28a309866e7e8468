#pragma once
// Facts about the machine that scripts may ask for.

#include <cstdint>
#include <string>

namespace platform {

// Physical memory that programs could still get without swapping, in bytes
// (MemAvailable of /proc/meminfo, else the free memory of sysinfo); 0 when
// the system does not say.
uint64_t AvailablePhysicalMemory();

// Bits per pixel of the desktop: the SDL desktop mode when the SDL display is
// up, otherwise 24 (a true-colour desktop).
int DesktopBitsPerPixel();

// The absolute path of the running program's file; "" when it cannot be told.
std::string ExecutablePath();

}  // namespace platform
