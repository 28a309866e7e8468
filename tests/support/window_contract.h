/*
 * A parameterised suite that holds each window back-end to one behaviour. Every test opens a
 * window through the factory it is given. It then drives Update, Present, Resize, the position
 * mappings or the overlay, and reads the result back through Shown(). RunUpdateContract holds the
 * rectangle and pitch checks, so they can run after a resize too.
 */
#pragma once
// What every window back-end must do, written once and run against each
// (headless in display_tests, SDL under Xvfb in display_x11_tests); links platform:
// rectangles converted through the palette and nothing else, resizing,
// positions mapped between window and surface pixels.
//
// A test file instantiates it with
//   INSTANTIATE_TEST_SUITE_P(Name, WindowContract, testing::Values(&Factory));

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/window.h"

using WindowFactory = std::unique_ptr<platform::Window> (*)(const platform::WindowOptions&);

// Fixture whose parameter is the back-end's factory; Open turns a size and present path into
// options and calls it.
class WindowContract : public testing::TestWithParam<WindowFactory> {
 protected:
  std::unique_ptr<platform::Window> Open(uint32_t w, uint32_t h, platform::PresentPath path) {
    platform::WindowOptions o;
    o.width = w;
    o.height = h;
    o.path = path;
    // Every window opens at scale 2, which the client-size and position-mapping tests then
    // exercise.
    o.scale = 2;
    return GetParam()(o);
  }
};

inline void RunUpdateContract(platform::Window& window, uint32_t w, uint32_t h) {
  std::vector<uint8_t> pixels(size_t{w} * h);
  // The pattern i*7+3 gives neighbouring pixels different indices (pixel 0 → 3, pixel 1 → 10), so
  // a shifted copy would be caught.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 3);
  uint32_t palette[256];
  // Each index gets its own colour; for example, index 1 becomes 0x01FE5B.
  for (uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | ((255 - i) << 8) | (i ^ 0x5A);
  // Two rectangles, one running off the right edge (clipped), one empty.
  const platform::Rect rects[] = {{1, 2, 5, 3}, {int32_t(w) - 4, 0, 10, 2}, {0, 0, 0, 5}};
  window.Update(pixels.data(), ptrdiff_t(w), palette, rects, 3);
  window.Present();
  const std::vector<uint32_t> shown = window.Shown();
  ASSERT_EQ(shown.size(), pixels.size());
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const bool inFirst = x >= 1 && x < 6 && y >= 2 && y < 5;
      // The second rectangle starts at w-4 and is 10 wide, so only the last four columns count;
      // for w=37 these are x 33..36.
      const bool inSecond = x >= w - 4 && y < 2;
      const uint32_t want = inFirst || inSecond ? palette[pixels[size_t{y} * w + x]] : 0;
      // Only the low 24 bits are compared, so whatever a back-end keeps in the top byte is
      // ignored.
      ASSERT_EQ(shown[size_t{y} * w + x] & 0xFFFFFF, want) << x << "," << y;
    }
  // A bottom-up picture passed by its top visual row with a negative pitch.
  std::vector<uint8_t> flipped(pixels.size());
  for (uint32_t y = 0; y < h; ++y) std::copy_n(&pixels[size_t{y} * w], w, &flipped[size_t{h - 1 - y} * w]);
  const platform::Rect all{0, 0, int32_t(w), int32_t(h)};
  // Passing the last row's address with pitch -w makes row y read flipped row h-1-y, which is the
  // original row y, so every pixel must match.
  window.Update(flipped.data() + size_t{h - 1} * w, -ptrdiff_t(w), palette, &all, 1);
  const std::vector<uint32_t> again = window.Shown();
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(again[i] & 0xFFFFFF, palette[pixels[i]]) << i;
}

TEST_P(WindowContract, ConvertsOnlyTheGivenRectangles) {
  // Both present paths must meet the same contract.
  for (auto path : {platform::PresentPath::kStreamingTexture, platform::PresentPath::kPlainBuffer}) {
    auto window = Open(37, 11, path);
    ASSERT_TRUE(window);
    RunUpdateContract(*window, 37, 11);
  }
}

TEST_P(WindowContract, ResizeStartsBlackAtTheNewSize) {
  auto window = Open(16, 8, platform::PresentPath::kStreamingTexture);
  ASSERT_TRUE(window);
  // After growing, every pixel must be black at the new size, and updates must still work there.
  ASSERT_TRUE(window->Resize(24, 20));
  const std::vector<uint32_t> shown = window->Shown();
  ASSERT_EQ(shown.size(), 24u * 20u);
  for (uint32_t v : shown) ASSERT_EQ(v & 0xFFFFFF, 0u);
  RunUpdateContract(*window, 24, 20);
}

TEST_P(WindowContract, WindowAndSurfacePositionsMapBothWays) {
  auto window = Open(40, 30, platform::PresentPath::kStreamingTexture);
  ASSERT_TRUE(window);
  for (int32_t y : {0, 7, 29})
    for (int32_t x : {0, 13, 39}) {
      int32_t wx = 0, wy = 0, sx = -1, sy = -1;
      window->ToWindow(x, y, wx, wy);
      ASSERT_TRUE(window->ToSurface(wx, wy, sx, sy));
      EXPECT_EQ(sx, x);
      EXPECT_EQ(sy, y);
    }
  int32_t sx = 0, sy = 0;
  // A point left of the window has no surface position.
  EXPECT_FALSE(window->ToSurface(-1, 5, sx, sy));
}

TEST_P(WindowContract, AnOverlayLiesOverThePictureWithoutChangingIt) {
  auto window = Open(40, 30, platform::PresentPath::kStreamingTexture);
  ASSERT_TRUE(window);
  int32_t cw = 0, ch = 0;
  window->ClientSize(cw, ch);
  EXPECT_EQ(cw, 40 * window->scale());
  EXPECT_EQ(ch, 30 * window->scale());
  std::vector<uint8_t> pixels(40 * 30, 1);
  uint32_t palette[256] = {};
  palette[1] = 0x123456;
  const platform::Rect all{0, 0, 40, 30};
  window->Update(pixels.data(), 40, palette, &all, 1);
  const std::vector<uint32_t> before = window->Shown();
  const std::vector<uint32_t> box(10 * 6, 0xC0C0C0);
  window->SetOverlay(box.data(), 3, 4, 10, 6);
  window->Present(true);
  const platform::Rect place = window->Overlay();
  EXPECT_EQ(place.x, 3);
  EXPECT_EQ(place.y, 4);
  EXPECT_EQ(place.w, 10);
  EXPECT_EQ(place.h, 6);
  // The overlay is reported by Overlay(), yet Shown() must still equal the picture alone.
  EXPECT_EQ(window->Shown(), before);
  window->ClearOverlay();
  window->Present(true);
  EXPECT_EQ(window->Overlay().w, 0);
  EXPECT_EQ(window->Shown(), before);
}
