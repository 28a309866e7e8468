/*
 * Derives the name of a confined title's overlay folder and the parent folder that holds all such
 * folders, from the environment and the title's canonical path.
 */
#include "player/title_overlay_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/files.h"

namespace zanth {
namespace {

uint64_t Fnv1a64(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  // Each byte is XORed in, then the hash is multiplied, wrapping modulo 2^64.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::string TitleKey(const std::string& titleFolder) {
  std::string canonical = platform::RealPath(titleFolder);
  if (canonical.empty()) canonical = titleFolder;
  // For "/", rfind finds 0 and the name is empty, so it becomes "root" below.
  std::string name = canonical.substr(canonical.rfind('/') + 1);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
  if (name.empty() || name == "." || name == "..") name = "root";
  char hash[16];
  // Masking to 48 bits leaves 12 hexadecimal digits, padded with zeros by %012llx.
  std::snprintf(hash, sizeof hash, "%012llx",
                static_cast<unsigned long long>(Fnv1a64(canonical) & 0xFFFFFFFFFFFFull));
  return name + "-" + hash;
}

std::string TitlesFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Example: XDG_DATA_HOME="/data//" gives "/data/zanth/titles".
  return base + "/zanth/titles";
}

}  // namespace zanth
