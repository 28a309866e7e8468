/*
 * Finds where in a player executable the bundle string goes and turns the string into the bytes
 * written there. FindMarkerRegion tries three pattern pairs in turn through FindPattern.
 * EncodeBundleString takes the region found, and MakeBundleString builds the string from the video
 * offsets and the player switches.
 */
#include "tools/qel2exe/markers.h"

#include <algorithm>

#include "qelutil/switches.h"

namespace qel2exe {
namespace {

constexpr size_t kWindowBytes = 32768;

// 64 '~' characters, each followed by a zero byte: 128 bytes of UTF-16. With gaps of 768 and 256,
// the second run starts 896 or 384 bytes after the first.
std::vector<uint8_t> WideTildes() {
  std::vector<uint8_t> run;
  for (int i = 0; i < 64; ++i) {
    run.push_back('~');
    run.push_back(0);
  }
  return run;
}

// Copies exactly eight bytes; both literals passed here have eight characters.
std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + 8); }

}  // namespace

size_t MarkerCapacity(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::kWide1024: return 512;
    case MarkerKind::kWide512: return 256;
    case MarkerKind::kNarrow: return 224;
  }
  return 0;
}

std::optional<uint64_t> FindPattern(qel::QelFile* file, const std::vector<uint8_t>& first, uint64_t gap,
                                    const std::vector<uint8_t>& second) {
  const uint64_t size = qel::QelFileSize(file);
  if (first.empty() || size < first.size()) return std::nullopt;
  std::vector<uint8_t> window(kWindowBytes);
  std::vector<uint8_t> tail(second.size());
  // For the 128-byte tilde run the step is 32641, so a match that crosses one window's end lies
  // whole in the next.
  const uint64_t step = kWindowBytes - (first.size() - 1);
  for (uint64_t start = 0; start + first.size() <= size; start += step) {
    qel::QelFileSetPos(file, start);
    const size_t got = qel::QelFileRead(file, window.data(), kWindowBytes);
    if (got < first.size()) break;
    for (size_t i = 0; i + first.size() <= got; ++i) {
      if (window[i] != first[0] || !std::equal(first.begin(), first.end(), window.begin() + long(i))) continue;
      const uint64_t p = start + i;
      // Moving the file position is harmless here, because each window seeks to its own start.
      qel::QelFileSetPos(file, p + first.size() + gap);
      if (qel::QelFileRead(file, tail.data(), tail.size()) == tail.size() && tail == second) return p;
    }
    // The window reached the end of the file, so there is nothing further to read.
    if (start + got >= size) break;
  }
  return std::nullopt;
}

std::optional<MarkerRegion> FindMarkerRegion(qel::QelFile* file) {
  const std::vector<uint8_t> tildes = WideTildes();
  if (auto p = FindPattern(file, tildes, 768, tildes)) return MarkerRegion{MarkerKind::kWide1024, *p};
  if (auto p = FindPattern(file, tildes, 256, tildes)) return MarkerRegion{MarkerKind::kWide512, *p};
  if (auto p = FindPattern(file, Bytes("SELFPLAY"), 208, Bytes("ZANTHER!"))) return MarkerRegion{MarkerKind::kNarrow, *p};
  return std::nullopt;
}

MarkerWrite EncodeBundleString(const MarkerRegion& region, const std::string& bundle) {
  MarkerWrite w;
  if (region.kind == MarkerKind::kNarrow) {
    // The string starts right after "SELFPLAY".
    w.position = region.position + 8;
    w.bytes.assign(bundle.begin(), bundle.end());
  } else {
    w.position = region.position;
    for (const char c : bundle) {
      w.bytes.push_back(static_cast<uint8_t>(c));
      w.bytes.push_back(0);
    }
  }
  return w;
}

std::string MakeBundleString(const std::vector<uint64_t>& offsets, const std::string& switches) {
  std::string s;
  for (const uint64_t o : offsets) s += " :" + std::to_string(o);
  s += " " + switches;
  // Trimming removes the leading blank and, with empty switches, the trailing one. Offsets {1024,
  // 5120} and "/L" give ":1024 :5120 /L".
  return qel::Trim(s);
}

}  // namespace qel2exe
