// Feeds arbitrary bytes to the expansion of input names (lists, nested lists,
// numbered series, Windows-style names) as up to four list files that may name
// each other, beside a few pictures that exist.
//
// The input is cut at NUL bytes: the first part is a.lst, the expansion's
// starting point, the next ones b.lst, c.lst and d.lst. The folder also holds
// p001.bmp to p003.bmp (2x2 pictures) and a sub-folder "Sub" with p004.bmp,
// so series such as "p???.bmp*1-3" name files that exist. An expansion that
// names only a few files is then opened with the graphics reader, which reads
// every picture it names.
//
// Run with -rss_limit_mb=512 -malloc_limit_mb=256 -timeout=10: a list that
// asks for unbounded memory or time must show up as a finding.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/input/input_sequence.h"

namespace {

constexpr size_t kMaxListFiles = 4;
constexpr size_t kOpenAtMost = 64;  // expansions up to this many names are read too

void WriteFile(const std::string& path, const void* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// A 2x2 picture with 8-bit indices and a two-colour palette.
std::vector<uint8_t> SmallBmp(uint8_t shade) {
  std::vector<uint8_t> b(54 + 8 + 8, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 62);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  b[26] = 1;
  b[28] = 8;
  put32(46, 2);
  b[54] = shade;          // palette entry 0
  b[58 + 2] = 255;        // palette entry 1
  b[62] = 0;
  b[63] = 1;
  b[66] = 1;
  b[67] = 0;
  return b;
}

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f =
        (std::filesystem::temp_directory_path() / ("graphics_list_fuzz_" + std::to_string(::getpid()))).string();
    ::mkdir(f.c_str(), 0777);
    ::mkdir((f + "/Sub").c_str(), 0777);
    for (int i = 1; i <= 4; ++i) {
      const std::vector<uint8_t> bmp = SmallBmp(static_cast<uint8_t>(40 * i));
      char name[32];
      std::snprintf(name, sizeof name, "%s/p%03d.bmp", i == 4 ? "/Sub" : "", i);
      WriteFile(f + name, bmp.data(), bmp.size());
    }
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  size_t start = 0;
  for (size_t list = 0; list < kMaxListFiles; ++list) {
    size_t end = start;
    while (end < size && data[end] != 0) ++end;
    const std::string path = folder + "/" + static_cast<char>('a' + list) + ".lst";
    if (start <= size) WriteFile(path, data + std::min(start, size), std::min(end, size) - std::min(start, size));
    else ::unlink(path.c_str());
    start = end + 1;
  }
  qel::input::InputSequence sequence;
  std::string error;
  const bool expanded = qel::input::ExpandInput(folder + "/a.lst", sequence, error);
  if (!expanded && error.empty()) __builtin_trap();
  if (sequence.entries.size() > qel::graphics::kMaxFrames) __builtin_trap();
  if (expanded && sequence.entries.size() <= kOpenAtMost) {
    if (qel::graphics::GFile* g = qel::graphics::GFileOpen((folder + "/a.lst").c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", {})) {
      while (qel::graphics::GFileGet(g)) {
      }
      qel::graphics::GFileClose(g);
    }
  }
  return 0;
}
