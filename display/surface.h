#pragma once
// The display surface: the one 8-bit picture the player draws into, with its
// palette and the way it reaches the screen (the display kind).
//
// Drawing commands write palette indices into `pixels` and then call
// FlushRect for the rectangle they changed; FlushRect converts that
// rectangle for the window and PresentScreen shows it (the message pump
// presents after every command, the animation player after every frame).
// An animation frame's many rectangles are collected (flushState 2) and
// replayed in one call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Window;
}
struct ZanthBlitter;

namespace zanth {

// Display kinds, numbered as SCREENINFO and the settings number them.
enum DisplayKind : uint32_t {
  kKindAutomatic = 0,
  kKindFullScreen240 = 1,  // full screen, 320 x 240 picture
  kKindFullScreen200 = 2,  // full screen, 320 x 200 picture
  kKindStandardDib = 4,    // converted from a plain buffer on flush
  kKindDibSection = 5,     // converted straight into a streaming texture
};

// Result of FlushRect when the whole surface was drawn instead of the rectangle.
constexpr uint32_t kFlushWhole = 0x100;

struct FlushEntry {
  uint32_t dstX, dstY, x, y, w, h;
};

struct DisplaySurface {
  uint32_t bottomUp = 0;        // rows stored bottom row first (the full-screen kinds)
  uint32_t dirtyRectMode = 0;   // ZanthNextDirtyRect mode: 0 exact rectangles, 1 one bounding box
  uint32_t kind = kKindDibSection;
  uint32_t fullScreen = 0;
  uint32_t width = 0, height = 0;
  uint32_t pitch = 0;           // width rounded up to a multiple of 8
  uint32_t desktopColours = 0;  // 2 ^ desktop colour bits, exponent capped at 24
  uint32_t paletteSize = 256;
  uint32_t freeCount = 256;
  uint32_t firstFree = 0;       // first palette index scripts may change
  uint32_t freeEnd = 256;       // one past the last
  uint32_t colours[256] = {};   // the shown palette, 0x00RRGGBB
  uint32_t repaintAll = 0;      // the next flush redraws everything (palette changed)
  uint32_t shown = 0;           // something was flushed or the palette set
  std::vector<uint8_t> pixels;  // pitch x height bytes
  platform::Window* window = nullptr;  // where flushes go (owned by the window layer)
  ZanthBlitter* blitter = nullptr;     // accelerated blitting: frames drawn into a 16-bit picture
  std::vector<uint16_t> pixels16;      // that picture (width x height, 5-6-5)
  uint32_t acceleratedUsed = 0;        // a flush went through the blitter
  uint32_t flushState = 0;      // 0 flush at once, 1 replaying, 2 collecting
  std::vector<FlushEntry> flushList;
  uint32_t flushCapacity = 16;
  uint32_t flushCount = 0;
  uint32_t pendingPresent = 0;  // converted rectangles not yet presented
};

// The one surface; null when there is none.
extern DisplaySurface* Screen;

// Makes a surface for kind (a DisplayKind; 0 tries kind 5 then 4) of width x
// height, cleared to index 0, palette black. Null when the kind cannot take
// the size (full screen: at most 320 x 240 or 320 x 200). Kind 1 raises a
// height of 200 or less to 204. Kind 5 on a 16-bit desktop draws through the
// blitter into a 16-bit picture (accelerated blitting) unless not allowed.
DisplaySurface* CreateSurface(uint32_t kind, uint32_t width, uint32_t height, bool allowAcceleration = true);
void DestroySurface(DisplaySurface* surface);

// The blitter's mode name ("16-bit 1x"...), empty without acceleration.
std::string AcceleratedModeName(const DisplaySurface& s);

// The name SCREENINFO reports for a kind.
const char* DisplayKindName(uint32_t kind);

// Address of visual row y (bottom-up surfaces store it at height - 1 - y).
uint8_t* SurfaceRow(DisplaySurface* s, uint32_t y);
// Bytes from one visual row to the next (negative when bottom-up).
ptrdiff_t SurfaceRowStep(const DisplaySurface* s);

// Shows the surface rectangle (x, y, w, h). Returns kFlushWhole when the whole
// surface was drawn instead (palette change, full screen), else 0. Collects
// instead of drawing while flushState is 2 and the list has room.
uint32_t FlushRect(DisplaySurface* s, uint32_t dstX, uint32_t dstY, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
// FlushRect of the whole surface.
uint32_t FlushAll(DisplaySurface* s);
// Starts collecting rectangles; FlushCollected replays them in one call.
void BeginCollectingFlushes(DisplaySurface* s);
void FlushCollected(DisplaySurface* s);

// Presents what flushes converted since the last present (nothing when none).
void PresentScreen();

// Sets the desktop mode: 0 the desktop's own, 1 to 4 640 x 400, 640 x 480,
// 800 x 600, 1024 x 768 (emulated: the window then shows a desktop of that
// size on the whole screen). False for other numbers, which change nothing.
// An open window is shown again at once in the new mode.
bool SetDisplayResolution(uint32_t n);

// Copies a rectangle of an 8-bit top-down picture into Screen at (dstX, dstY)
// and flushes it. Nothing when there is no surface or dstX / dstY lie at or
// beyond its width / height; w and h are cut at the right and bottom edges.
void PutScreenImage(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h, uint32_t srcPitch,
                    uint32_t dstX, uint32_t dstY);
// The same where src != key (key pixels leave the surface unchanged).
void PutScreenImageTransparent(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h,
                               uint32_t srcPitch, uint32_t dstX, uint32_t dstY, uint8_t key);
// The same where the mask pixel != key; mask has the source's pitch and position.
void PutScreenImageMask(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h, uint32_t srcPitch,
                        uint32_t dstX, uint32_t dstY, uint8_t key, const uint8_t* mask);
// src where src != key, else the background pixel (same pitch and position).
void PutScreenImageMerge(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h, uint32_t srcPitch,
                         uint32_t dstX, uint32_t dstY, uint8_t key, const uint8_t* background);
// Copies the surface rectangle at (srcX, srcY) into a picture; the caller
// keeps the rectangle inside the surface (it is clipped to it for safety).
void GetScreenImage(uint8_t* dst, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h, uint32_t dstPitch,
                    uint32_t srcX, uint32_t srcY);

}  // namespace zanth
