// Feeds arbitrary bytes, as a list file, to the expansion of input names
// (lists, nested lists, numbered series, Windows-style names).

#include <unistd.h>

#include <cstdio>
#include <string>

#include "qelutil/graphics/input_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/graphics_list_fuzz_" + std::to_string(::getpid()) + ".lst";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  qelgfx::InputSequence sequence;
  std::string error;
  if (!qelgfx::ExpandInput(path, sequence, error) && error.empty()) __builtin_trap();
  return 0;
}
