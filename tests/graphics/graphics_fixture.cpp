/*
 * Gives graphics tests a shared progress callback, synthetic frames and a scratch folder for each
 * test. Record appends every report to a file-scope list, which Reports, Errors and ClearReports
 * read or reset. StopAfter sets a threshold that makes Record ask the library to stop. WriteFrames
 * feeds frames to the OGFile writer with rows padded to four bytes, and ReadFrames pulls them back
 * through GFile with that padding stripped. TempFolder makes a fresh folder under /tmp in SetUp
 * and clears the shared reports there, so earlier tests leave nothing behind; TearDown deletes the
 * folder.
 */
#include "tests/graphics/graphics_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gfxtest {
namespace {
// Shared by every test in the process; only ClearReports empties it.
std::vector<Report> gReports;
// A negative value means Record never asks for a stop.
int gStopAfter = -1;
}  // namespace

bool Record(std::string_view text, qel::ProgressKind kind) {
  gReports.push_back({std::string(text), kind});
  // Returns true once the list holds more than gStopAfter reports: after StopAfter(2), the first
  // two reports return false and the third returns true.
  return gStopAfter >= 0 && static_cast<int>(gReports.size()) > gStopAfter;
}
std::vector<Report>& Reports() { return gReports; }
void ClearReports() {
  gReports.clear();
  // Also disarms any stop threshold, so a stop set in one test cannot carry into the next.
  gStopAfter = -1;
}
void StopAfter(int reports) { gStopAfter = reports; }
std::string Errors() {
  std::string all;
  for (const Report& r : gReports)
    if (r.kind == qel::ProgressKind::kError) all += r.text + "\n";
  return all;
}

std::array<uint8_t, 768> DistinctPalette(int seed) {
  std::array<uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    // The red channel equals the index, so all 256 entries differ whatever the seed.
    p[i * 3] = static_cast<uint8_t>(i);
    p[i * 3 + 1] = static_cast<uint8_t>((i * 7 + seed * 31) & 0xFF);
    p[i * 3 + 2] = static_cast<uint8_t>((255 - i + seed * 13) & 0xFF);
  }
  return p;
}

Frame Pattern(int width, int height, int colours, int seed) {
  Frame f;
  f.width = width;
  f.height = height;
  f.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      f.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(((x / 3 + y * 5 + seed * 11) ^ (x * y)) % colours);
  // The palette is the same for every seed; tests that want another one replace it afterwards.
  f.palette = DistinctPalette(0);
  return f;
}

bool WriteFrames(const std::string& name, const std::vector<Frame>& frames, uint32_t fps, uint32_t mode,
                 const std::vector<uint32_t>& delays10us) {
  // Throws on an empty list; every frame is taken to have the first frame's width and height.
  const Frame& first = frames.at(0);
  // Rounds the width up to a multiple of four: 37 gives 40, and 21 gives 24.
  const int row = (first.width + 3) & ~3;
  qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, name.c_str(), static_cast<int32_t>(frames.size()), fps, 1, first.width,
                           first.height, row, Record, mode, 1);
  if (!w) return false;
  std::vector<uint8_t> buffer(static_cast<size_t>(row) * first.height);
  for (size_t i = 0; i < frames.size(); ++i) {
    for (int y = 0; y < first.height; ++y)
      std::copy_n(&frames[i].pixels[static_cast<size_t>(y) * first.width], first.width, &buffer[static_cast<size_t>(y) * row]);
    // The delay is set before the frame it applies to; frames past the end of delays10us get none.
    if (i < delays10us.size()) qel::graphics::OGFileSetNextDelay(w, delays10us[i]);
    // A failed put stops writing but still closes the file, and the close's result is what gets
    // returned.
    if (!qel::graphics::OGFilePut(w, buffer.data(), frames[i].palette.data())) break;
  }
  return qel::graphics::OGFileClose(w, true);
}

std::vector<Frame> ReadFrames(const std::string& name, uint32_t paletteMode, const qel::graphics::GFileSettings* settings) {
  std::vector<Frame> frames;
  qel::graphics::GFile* g = qel::graphics::GFileOpen(name.c_str(), paletteMode, settings, "Reading", Record);
  if (!g) return frames;
  while (qel::graphics::GFileGet(g)) {
    Frame f;
    f.width = g->width;
    f.height = g->height;
    // True colour holds three bytes a pixel; every other mode holds one.
    const int bytes = paletteMode == qel::graphics::kGFileTrueColour ? 3 : 1;
    for (int y = 0; y < g->height; ++y)
      f.pixels.insert(f.pixels.end(), g->pixels + static_cast<size_t>(y) * g->rowWidth,
                      g->pixels + static_cast<size_t>(y) * g->rowWidth + g->width * bytes);
    std::copy_n(g->palette, 768, f.palette.begin());
    frames.push_back(std::move(f));
  }
  qel::graphics::GFileClose(g);
  return frames;
}

void TempFolder::SetUp() {
  char pattern[] = "/tmp/gfxtestXXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern must be a writable array.
  const char* made = mkdtemp(pattern);
  // On failure this returns from SetUp before folder_ is set.
  ASSERT_NE(made, nullptr);
  folder_ = made;
  ClearReports();
}

void TempFolder::TearDown() { std::filesystem::remove_all(folder_); }

std::vector<std::string> TempFolder::Files() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename().string());
  // Sorted so tests can compare against a fixed list whatever order the directory gives.
  std::sort(names.begin(), names.end());
  return names;
}

void TempFolder::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(Path(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> TempFolder::ReadBytes(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  // A missing file gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace gfxtest
