#include "tools/zanthplay/bundle.h"

#include <array>
#include <charconv>
#include <sstream>

namespace zanthplay {
namespace {

constexpr size_t kRegionChars = 512;
constexpr size_t kRunChars = 64;
constexpr size_t kSecondRun = 448;  // byte 896

struct Region {
  uint16_t chars[kRegionChars];
};

constexpr Region MakeRegion() {
  Region r{};
  for (size_t i = 0; i < kRunChars; ++i) {
    r.chars[i] = u'~';
    r.chars[kSecondRun + i] = u'~';
  }
  return r;
}

}  // namespace
}  // namespace zanthplay

// The marker region, in the program's initialised data so that it lies in
// the executable file as it stands here. Volatile: the bundler changes the
// file, so the compiler must read what is there rather than the initial value.
extern "C" {
__attribute__((used)) volatile zanthplay::Region gZanthPlayBundleRegion = zanthplay::MakeRegion();
}

namespace zanthplay {

std::string BundleStringFromRegion(const uint16_t* region, size_t characters) {
  std::string s;
  for (size_t i = 0; i < characters && region[i] != 0; ++i) s += static_cast<char>(region[i] < 0x100 ? region[i] : '?');
  // A string shorter than a marker run leaves the rest of the run behind it.
  while (!s.empty() && s.back() == '~') s.pop_back();
  return s;
}

std::string OwnBundleString() {
  std::array<uint16_t, kRegionChars> copy{};
  for (size_t i = 0; i < kRegionChars; ++i) copy[i] = gZanthPlayBundleRegion.chars[i];
  return BundleStringFromRegion(copy.data(), copy.size());
}

Bundle ParseBundle(const std::string& text) {
  Bundle b;
  b.present = !text.empty();
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    uint64_t offset = 0;
    const char* end = w.data() + w.size();
    const bool isOffset = w.size() > 1 && w[0] == ':' && b.switches.empty() &&
                          std::from_chars(w.data() + 1, end, offset).ptr == end;
    if (isOffset) b.offsets.push_back(offset);
    else b.switches.push_back(w);
  }
  return b;
}

}  // namespace zanthplay
