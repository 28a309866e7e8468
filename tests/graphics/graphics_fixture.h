#pragma once
// A fresh folder per test, frames to write, and a progress callback that
// keeps what the library reported.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/ogfile.h"

namespace gfxtest {

struct Report {
  std::string text;
  qel::ProgressKind kind;
};

// The callback: records every report; returns the stop flag, which tests may
// set to make the next report ask for a stop.
bool Record(std::string_view text, qel::ProgressKind kind);
std::vector<Report>& Reports();
void ClearReports();
void StopAfter(int reports);  // -1: never
std::string Errors();         // all error texts joined

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width*height
  std::array<uint8_t, 768> palette{};
};

// A picture with every index of 0..colours-1 in use, shifted by `seed`.
Frame Pattern(int width, int height, int colours, int seed);
// A palette of distinct colours, varied by `seed`.
std::array<uint8_t, 768> DistinctPalette(int seed);

// Writes frames through OGFileCreate/OGFilePut/OGFileClose with the given
// rate (frames per second). Returns whether the output was kept.
bool WriteFrames(const std::string& name, const std::vector<Frame>& frames, uint32_t fps = 10,
                 uint32_t mode = qel::graphics::kOGFileOverwrite, const std::vector<uint32_t>& delays10us = {});

// Reads every frame (palette mode and settings as given) as tight 8-bit frames.
std::vector<Frame> ReadFrames(const std::string& name, uint32_t paletteMode = qel::graphics::kGFileCopyPalette,
                              const qel::graphics::GFileSettings* settings = nullptr);

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> Files() const;  // names in the folder, sorted
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadBytes(const std::string& name) const;
  std::string folder_;
};

}  // namespace gfxtest
