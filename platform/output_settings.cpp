/*
 * Turns relative snapshot and audio capture paths in the environment into absolute ones, leaving
 * an unset, empty or already absolute value untouched.
 */
#include "platform/output_settings.h"

#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace platform {

void AnchorOutputSettings() {
  for (const char* name : {"ZANTH_SNAPSHOT", "ZANTH_AUDIO_CAPTURE"}) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] == '/') continue;
    const std::string absolute = AbsolutePath(value);
    // The variable is rewritten only when the resolved path starts with '/'.
    if (!absolute.empty() && absolute[0] == '/') setenv(name, absolute.c_str(), 1);
  }
}

}  // namespace platform
