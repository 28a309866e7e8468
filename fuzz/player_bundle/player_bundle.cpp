// Feeds arbitrary bytes to both ends of the bundle: the bundler's search for
// marker regions in a player file, and the player's reading of a bundle
// string from its region.

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "qelutil/qel_file.h"
#include "tools/qel2exe/markers.h"
#include "tools/zanthplay/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The player's side: the first 1024 bytes as a region of UTF-16 characters.
  std::vector<uint16_t> region(512, 0);
  std::memcpy(region.data(), data, std::min<size_t>(size, 1024) & ~size_t{1});
  const std::string text = zanthplay::BundleStringFromRegion(region.data(), region.size());
  if (text.size() > 512) __builtin_trap();
  const zanthplay::Bundle bundle = zanthplay::ParseBundle(text);
  if (bundle.offsets.size() + bundle.switches.size() > text.size()) __builtin_trap();

  // The bundler's side: the whole input as a player file.
  const platform::FileDescriptor fd(memfd_create("player", 0));
  if (!fd) return 0;
  if (platform::Write(fd.get(), data, size) == size) {
    qel::QelFile* file = qel::QelFileOpen(0, "/proc/self/fd/" + std::to_string(fd.get()), qel::kQelFileRead);
    if (file) {
      if (const auto found = qel2exe::FindMarkerRegion(file)) {
        // A region found lies inside the file and starts with its pattern.
        const uint64_t end = found->position + (found->kind == qel2exe::MarkerKind::kWide1024 ? 1024
                                                : found->kind == qel2exe::MarkerKind::kWide512 ? 512 : 224);
        if (end > size) __builtin_trap();
        const uint8_t first = data[found->position];
        if (first != (found->kind == qel2exe::MarkerKind::kNarrow ? 'S' : '~')) __builtin_trap();
      }
      qel::QelFileClose(file);
    }
  }
  return 0;
}
