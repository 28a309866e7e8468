// The in-memory window: converts what it is given into its own 32-bit copy
// and shows nothing. Window pixels are surface pixels.

#include <algorithm>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/pixel_convert.h"
#include "platform/window.h"

namespace platform {

// The constructor registers this window here and the destructor clears it with nullptr.
void SetScriptedEventWindow(const Window* window);

namespace {

class HeadlessWindow final : public Window {
 public:
  explicit HeadlessWindow(const WindowOptions& o)
      : width_(o.width), height_(o.height), x_(o.x), y_(o.y), fullScreen_(o.fullScreen),
        shown_(size_t{o.width} * o.height, 0) {
    SetScriptedEventWindow(this);
  }
  ~HeadlessWindow() override { SetScriptedEventWindow(nullptr); }

  void Update(const uint8_t* pixels, ptrdiff_t pitch, const uint32_t palette[256], const Rect* rects,
              size_t count) override {
    // A rectangle that misses the window is skipped; the rest are converted through the palette
    // into the same place in shown_, whose rows are width_ pixels apart.
    for (size_t i = 0; i < count; ++i) {
      Rect r = rects[i];
      if (!Clip(r)) continue;
      ConvertIndexedRect(pixels + r.y * pitch + r.x, pitch, shown_.data() + size_t(r.y) * width_ + r.x, width_,
                         r.w, r.h, palette);
    }
  }
  void Update16(const uint16_t* pixels, ptrdiff_t pitchBytes, const Rect* rects, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      Rect r = rects[i];
      if (!Clip(r)) continue;
      for (int32_t y = r.y; y < r.y + r.h; ++y) {
        // The pitch is in bytes, so each row start is found on a byte pointer before it is read as
        // 16-bit pixels.
        const auto* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * pitchBytes);
        for (int32_t x = r.x; x < r.x + r.w; ++x) shown_[size_t(y) * width_ + size_t(x)] = ColourOf565(row[x]);
      }
    }
  }
  void Present(bool) override {}
  bool Resize(uint32_t width, uint32_t height) override {
    width_ = width;
    height_ = height;
    // The old picture is dropped, not kept: the copy is rebuilt at the new size, all zero.
    shown_.assign(size_t{width} * height, 0);
    return true;
  }
  void SetTitle(const std::string&) override {}
  void SetPosition(int32_t x, int32_t y) override {
    x_ = x;
    y_ = y;
  }
  void GetPosition(int32_t& x, int32_t& y) const override {
    const DesktopInfo d = Desktop();
    // -1 means centred: a 640-wide window on a 1920-wide desktop is placed at (1920-640)/2 = 640,
    // and a window wider than the desktop gets a negative place.
    x = x_ == -1 ? (int32_t(d.width) - int32_t(width_)) / 2 : x_;
    y = y_ == -1 ? (int32_t(d.height) - int32_t(height_)) / 2 : y_;
  }
  void SetFrame(bool, bool) override {}
  bool SetFullScreen(bool on) override {
    fullScreen_ = on;
    return true;
  }
  bool fullScreen() const override { return fullScreen_; }
  uint32_t id() const override { return 0; }
  int scale() const override { return 1; }
  bool HasFocus() const override { return true; }
  bool ToSurface(int32_t wx, int32_t wy, int32_t& sx, int32_t& sy) const override {
    sx = wx;
    sy = wy;
    // Coordinates map one to one; the result only says whether the point lies inside.
    return wx >= 0 && wy >= 0 && wx < int32_t(width_) && wy < int32_t(height_);
  }
  void ToWindow(int32_t sx, int32_t sy, int32_t& wx, int32_t& wy) const override {
    wx = sx;
    wy = sy;
  }
  std::vector<uint32_t> Shown() const override { return shown_; }
  void ClientSize(int32_t& width, int32_t& height) const override {
    width = int32_t(width_);
    height = int32_t(height_);
  }
  void SetOverlay(const uint32_t*, int32_t x, int32_t y, int32_t width, int32_t height) override {
    // Only the rectangle is kept, not the pixels.
    overlay_ = {x, y, width, height};
  }
  void ClearOverlay() override { overlay_ = {}; }
  Rect Overlay() const override { return overlay_; }

 private:
  // Intersects r with the window: {-5,10,20,5} on a 100-wide window becomes {0,10,15,5}; false
  // when nothing remains.
  bool Clip(Rect& r) const {
    const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int32_t x1 = std::min(r.x + r.w, int32_t(width_)), y1 = std::min(r.y + r.h, int32_t(height_));
    if (x1 <= x0 || y1 <= y0) return false;
    r = {x0, y0, x1 - x0, y1 - y0};
    return true;
  }

  uint32_t width_, height_;
  int32_t x_, y_;
  bool fullScreen_;
  // Pixel (x,y) sits at y*width_+x; Shown() returns a copy.
  std::vector<uint32_t> shown_;
  Rect overlay_;
};

}  // namespace

std::unique_ptr<Window> OpenHeadlessWindow(const WindowOptions& options) {
  if (options.width == 0 || options.height == 0) return nullptr;
  return std::make_unique<HeadlessWindow>(options);
}

DesktopInfo DesktopOverride(DesktopInfo info) {
  if (const char* v = std::getenv("ZANTH_DESKTOP_BITS")) {
    const int bits = std::atoi(v);
    // Other values, including text that atoi reads as 0, leave the depth unchanged.
    if (bits == 8 || bits == 16 || bits == 24 || bits == 32) info.bitsPerPixel = uint32_t(bits);
  }
  return info;
}

int ChooseScale(uint32_t width, uint32_t height, const DesktopInfo& desktop) {
  if (const char* v = std::getenv("ZANTH_SCALE")) {
    const int n = std::atoi(v);
    // A ZANTH_SCALE of 1 to 16 wins over the search.
    if (n >= 1 && n <= 16) return n;
  }
  if (width == 0 || height == 0) return 1;
  const uint64_t halfArea = uint64_t{desktop.width} * desktop.height / 2;
  int scale = 1;
  for (int s = 2; s <= 16; ++s) {
    const uint64_t w = uint64_t{width} * s, h = uint64_t{height} * s;
    // The first factor that fails ends the search, so with 320x200 on 1920x1080 (half area
    // 1036800) 4 passes at 1024000 but 5 fails at 1600000, giving 4.
    if (w * h > halfArea || w > desktop.width || h > desktop.height) break;
    scale = s;
  }
  return scale;
}

}  // namespace platform
