/*
 * Reads host facts from the Linux proc files, sysinfo and SDL, each with a fallback answer when
 * its first source fails.
 */
#include "platform/host_info.h"

#include <SDL.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace platform {

uint64_t AvailablePhysicalMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
      // The first line that matches the MemAvailable pattern wins: "MemAvailable: 2048 kB" gives
      // 2048 × 1024 = 2097152 bytes.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(f);
    if (found) return static_cast<uint64_t>(kib) * 1024u;
  }
  struct sysinfo info{};
  if (sysinfo(&info) != 0) return 0;
  // freeram counts in units of mem_unit bytes, hence the product.
  return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

int DesktopBitsPerPixel() {
  if (SdlVideoReady()) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) > 0)
      return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  }
  return 24;
}

std::string ExecutablePath() {
  char buffer[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace platform
