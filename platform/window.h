#pragma once
// A window that shows an 8-bit palette picture, and its headless stand-in.
//
// The caller owns the picture (the player's surface) and tells the window
// which rectangles changed: Update converts just those through the palette
// into the window's 32-bit copy (a streaming texture, or a plain buffer that
// is then uploaded), Present shows the result, scaled by an integer factor in
// a window or with the aspect kept in full screen. Coordinates given to and
// taken from a window are surface pixels; the scale is the window's business
// (ToSurface maps event positions back).
//
// With the SDL back-end OpenWindow makes a real window; with the headless
// back-end it keeps the converted picture in memory, so that tests see what a
// screen would show (Shown).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// How changed rectangles reach the screen.
enum class PresentPath {
  kStreamingTexture,  // converted straight into a locked streaming texture
  kPlainBuffer,       // converted into a plain 32-bit buffer, then uploaded
  kSixteenBit,        // the caller gives 16-bit 5-6-5 pixels (Update16) for a 16-bit texture
};

struct WindowOptions {
  std::string title = "ZanthScript";
  uint32_t width = 320, height = 240;  // surface pixels
  int32_t x = -1, y = -1;              // desktop position of the picture's top-left; -1 centres
  int scale = 0;                       // 0: ZANTH_SCALE, else the largest that covers half the desktop
  bool fullScreen = false;             // whole screen, picture scaled with its aspect kept
  bool caption = true;                 // title bar
  bool border = true;
  bool topmost = false;
  PresentPath path = PresentPath::kStreamingTexture;
};

class Window {
 public:
  virtual ~Window() = default;

  // Converts the given rectangles of the picture through `palette` (256 x
  // 0x00RRGGBB). `pixels` points at the top-left visual pixel; `pitch` may be
  // negative for a bottom-up picture. Rectangles are clipped to the surface.
  virtual void Update(const uint8_t* pixels, ptrdiff_t pitch, const uint32_t palette[256], const Rect* rects,
                      size_t count) = 0;
  // kSixteenBit windows: copies the rectangles of a 16-bit 5-6-5 picture
  // (pitch in bytes) as they are.
  virtual void Update16(const uint16_t* pixels, ptrdiff_t pitchBytes, const Rect* rects, size_t count) = 0;
  // Shows what Update changed since the last Present (everything when
  // `force`, e.g. after the window was uncovered); nothing otherwise.
  virtual void Present(bool force = false) = 0;
  // A new surface size; the window is sized to match. False on failure.
  virtual bool Resize(uint32_t width, uint32_t height) = 0;

  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;  // desktop position of the picture; -1 centres
  virtual void GetPosition(int32_t& x, int32_t& y) const = 0;
  virtual void SetFrame(bool caption, bool border) = 0;
  virtual bool SetFullScreen(bool on) = 0;  // false when the mode cannot be set
  virtual bool fullScreen() const = 0;

  virtual uint32_t id() const = 0;  // the windowId events carry
  virtual int scale() const = 0;    // window pixels per surface pixel (windowed)
  virtual bool HasFocus() const = 0;
  // Maps a point in window pixels (event positions) to surface pixels; false
  // when it lies outside the picture.
  virtual bool ToSurface(int32_t wx, int32_t wy, int32_t& sx, int32_t& sy) const = 0;
  // The reverse: the window pixel at the centre of surface pixel (sx, sy).
  virtual void ToWindow(int32_t sx, int32_t sy, int32_t& wx, int32_t& wy) const = 0;
  // Moves the system pointer over surface pixel (sx, sy) of the window
  // (nothing for the in-memory window, which has no pointer).
  virtual void WarpMouse(int32_t sx, int32_t sy) {
    (void)sx;
    (void)sy;
  }
  // The converted picture (width x height, 0x00RRGGBB) as last updated.
  virtual std::vector<uint32_t> Shown() const = 0;

  // The inside of the window in window pixels (the unit of event positions).
  virtual void ClientSize(int32_t& width, int32_t& height) const = 0;
  // Lays a picture of its own over the window (a box the program draws):
  // width x height pixels 0x00RRGGBB with the top-left at (x, y) in window
  // pixels. Every Present shows it over the picture until ClearOverlay, which
  // brings the picture back as it was; the picture itself (Shown) is never
  // touched. While an overlay shows, so does the system pointer (the
  // program's own pointer is part of the picture). The in-memory window shows
  // nothing and keeps only the overlay's place (Overlay).
  virtual void SetOverlay(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void ClearOverlay() = 0;
  // Where the overlay lies in window pixels; w = h = 0 when there is none.
  virtual Rect Overlay() const = 0;
};

// A window of the active back-end (platform/backend.h); null when it cannot
// be made.
std::unique_ptr<Window> OpenWindow(const WindowOptions& options);

// The in-memory window, whatever the back-end (tests, batch runs).
// 0x00RRGGBB of a 5-6-5 colour, as a screen shows it.
inline uint32_t ColourOf565(uint16_t v) {
  const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

std::unique_ptr<Window> OpenHeadlessWindow(const WindowOptions& options);

struct DesktopInfo {
  uint32_t width = 1024, height = 768;
  uint32_t bitsPerPixel = 24;  // colour bits of the desktop
};

// The desktop of the main display (a fixed 1024 x 768 true-colour desktop
// when headless); while a mode is emulated (platform/display_mode.h), its size. ZANTH_DESKTOP_BITS=8, 16 or 24 makes it answer as a
// desktop of that depth would.
DesktopInfo Desktop();

// The scale for a width x height picture: ZANTH_SCALE when set to 1..16, else
// the largest integer at which the window covers at most half the desktop's
// area and fits on it; at least 1.
int ChooseScale(uint32_t width, uint32_t height, const DesktopInfo& desktop);

}  // namespace platform
