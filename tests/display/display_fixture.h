#pragma once
// Runs scripts with a snapshot of the screen taken when the window closes,
// and optional scripted input; the expectations come from hand-drawn
// pictures and from zthdump's decoding of the same files.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/script_harness.h"
#include "tests/support/zth_writer.h"

class DisplayScript : public ScriptFolder {
 protected:
  void SetUp() override {
    ScriptFolder::SetUp();
    setenv("ZANTH_SNAPSHOT", (folder_ + "/snap.png").c_str(), 1);
    unsetenv("ZANTH_EVENTS");
    unsetenv("ZANTH_AUDIO_CAPTURE");
  }
  void TearDown() override {
    unsetenv("ZANTH_SNAPSHOT");
    unsetenv("ZANTH_EVENTS");
    unsetenv("ZANTH_AUDIO_CAPTURE");
    ScriptFolder::TearDown();
  }

  // Scripted input for the next run.
  void Events(const std::string& lines) {
    WriteFile("events.txt", lines);
    setenv("ZANTH_EVENTS", (folder_ + "/events.txt").c_str(), 1);
  }

  // Runs and expects no error box; returns the snapshot.
  zthtest::PaletteImage RunForSnapshot(const std::string& script) {
    const std::string printed = Run(script);
    EXPECT_EQ(ErrorText(printed), "") << printed;
    zthtest::PaletteImage shot;
    EXPECT_TRUE(zthtest::ReadPalettePng(folder_ + "/snap.png", shot)) << "no snapshot";
    return shot;
  }
};

using Rgb = std::array<uint8_t, 3>;

// The palette the graphics screen starts with: four ramps of 64.
inline Rgb DefaultColour(int i) {
  const uint8_t v = uint8_t(i & 63);
  switch (i >> 6) {
    case 0: return {v, v, v};
    case 1: return {v, 0, 0};
    case 2: return {0, v, 0};
    default: return {0, 0, v};
  }
}

// A picture of palette indices drawn by hand.
struct Canvas {
  uint32_t width, height;
  std::vector<uint8_t> px;
  Canvas(uint32_t w, uint32_t h, uint8_t fill = 0) : width(w), height(h), px(size_t{w} * h, fill) {}
  uint8_t& at(uint32_t x, uint32_t y) { return px[size_t{y} * width + x]; }
  void Fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t c) {
    for (uint32_t j = y; j < y + h; ++j)
      for (uint32_t i = x; i < x + w; ++i) at(i, j) = c;
  }
};

inline void ExpectIndices(const zthtest::PaletteImage& shot, Canvas& want) {
  ASSERT_EQ(shot.width, want.width);
  ASSERT_EQ(shot.height, want.height);
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x)
      ASSERT_EQ(int(shot.indices[size_t{y} * want.width + x]), int(want.at(x, y))) << "at " << x << "," << y;
}

// Runs zthdump on a file into `outDir`; its exit code.
int RunZthdump(const std::string& file, const std::string& outDir);
