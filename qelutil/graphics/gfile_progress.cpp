/*
 * Builds a std::string from printf-style arguments: a first vsnprintf on a copy of the list
 * measures the text, and a second writes it into a buffer of that size.
 */
#include "qelutil/graphics/gfile_progress.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qel::graphics {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A formatting error or a zero length gives an empty string.
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace qel::graphics
