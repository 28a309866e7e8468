/*
 * Returns the version fixed at build time and scans the words for a help or version request,
 * checking them in order.
 */
#include "platform/program_info.h"

#ifndef ZANTH_VERSION
#error "ZANTH_VERSION is set by the build (the top CMakeLists.txt)"
#endif

namespace platform {

const char* ToolSetVersion() { return ZANTH_VERSION; }

std::string VersionLine(std::string_view program) { return std::string(program) + " " + ToolSetVersion(); }

StandardRequest FindStandardRequest(const std::vector<std::string>& words, bool dashHIsHelp) {
  for (const std::string& w : words) {
    // "-h" counts only with `dashHIsHelp`; without it, "-h --version" yields kVersion.
    if (w == "--help" || w == "/?" || w == "-?" || (dashHIsHelp && w == "-h")) return StandardRequest::kHelp;
    if (w == "--version") return StandardRequest::kVersion;
  }
  return StandardRequest::kNone;
}

}  // namespace platform
