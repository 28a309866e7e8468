/*
 * Creates and owns the 8-bit indexed display surface and carries changed rectangles from its
 * pixels to the platform window. CreateSurface derives the pitch, palette ranges, flush capacity
 * and optional 16-bit blitter from the kind and the desktop depth. SurfaceRow and SurfaceRowStep
 * hide whether rows are stored bottom up. FlushRect either queues a rectangle while collection is
 * on, or hands rectangles to Update. Update converts them through the blitter when there is one
 * and marks a present as pending for PresentScreen. The PutScreenImage family clips to Screen,
 * copies with a CopyRule and flushes the result.
 */
#include "display/surface.h"

#include <algorithm>
#include <cstring>

#include "decoder/blitter.h"
#include "display/copy_rules.h"
#include "platform/display_mode.h"
#include "platform/window.h"

namespace zanth {

DisplaySurface* Screen = nullptr;

namespace {

uint32_t DesktopColours() {
  // Depth is capped at 24 bits; e.g. a 32-bit desktop counts as 1 << 24 colours and a 16-bit one
  // as 65536.
  const uint32_t bits = std::min<uint32_t>(platform::Desktop().bitsPerPixel, 24);
  return 1u << bits;
}

// The full-screen kinds take only sizes within 320x240 or 320x200; kinds not listed are refused.
bool KindFits(uint32_t kind, uint32_t width, uint32_t height) {
  switch (kind) {
    case kKindFullScreen240: return width <= 320 && height <= 240;
    case kKindFullScreen200: return width <= 320 && height <= 200;
    case kKindStandardDib:
    case kKindDibSection: return true;
    default: return false;
  }
}

void Update(DisplaySurface* s, const platform::Rect* rects, size_t count) {
  if (!s->window || count == 0) return;
  if (s->blitter) {
    // pixels16 is packed at width pixels per row, 2 bytes each.
    const ptrdiff_t pitch16 = ptrdiff_t(s->width) * 2;
    for (size_t i = 0; i < count; ++i) {
      const platform::Rect& r = rects[i];
      // Negative corners start at 0, and rectangles starting past the surface are skipped.
      const uint32_t x = uint32_t(std::max(r.x, 0)), y = uint32_t(std::max(r.y, 0));
      if (x >= s->width || y >= s->height) continue;
      const uint32_t w = std::min<uint32_t>(uint32_t(r.w), s->width - x);
      const uint32_t h = std::min<uint32_t>(uint32_t(r.h), s->height - y);
      // Converts the indices of this rectangle into 16-bit pixels at the same position, through
      // the blitter's palette.
      ZanthBlitterDraw(s->blitter, s->pixels16.data(), pitch16, x, y, SurfaceRow(s, 0), SurfaceRowStep(s), x, y, w, h);
    }
    // All rectangles then go to the window in one call.
    s->window->Update16(s->pixels16.data(), pitch16, rects, count);
    s->acceleratedUsed = 1;
  } else {
    // Without a blitter the window gets the indices and the colours directly.
    s->window->Update(SurfaceRow(s, 0), SurfaceRowStep(s), s->colours, rects, count);
  }
  // PresentScreen checks this flag before presenting.
  s->pendingPresent = 1;
}

}  // namespace

const char* DisplayKindName(uint32_t kind) {
  switch (kind) {
    case kKindFullScreen240: return "Full screen 320x240";
    case kKindFullScreen200: return "Full screen 320x200";
    case 3: return "Full screen 320x200 direct";
    case kKindStandardDib: return "Standard Windows DIBs";
    case kKindDibSection: return "DIBSection";
    default: return "Automatic";
  }
}

DisplaySurface* CreateSurface(uint32_t kind, uint32_t width, uint32_t height, bool allowAcceleration) {
  // Zero sizes and sides above 16384 are refused before anything is allocated.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;
  if (kind == kKindAutomatic) kind = kKindDibSection;  // always available here; kind 4 is the fallback
  if (!KindFits(kind, width, height)) return nullptr;
  auto* s = new DisplaySurface;
  s->kind = kind;
  s->fullScreen = kind == kKindFullScreen240 || kind == kKindFullScreen200;
  // Full-screen surfaces store rows bottom up; SurfaceRow flips y for them.
  s->bottomUp = s->fullScreen;
  s->dirtyRectMode = kind == kKindDibSection ? 0 : 1;
  // A 240-line full-screen surface asked for 200 lines or fewer is given 204 rows.
  if (kind == kKindFullScreen240 && height <= 200) height = 204;
  s->width = width;
  s->height = height;
  // Rows are padded to a multiple of 8 bytes; e.g. width 321 gives pitch 328.
  s->pitch = (width + 7) & ~7u;
  s->desktopColours = DesktopColours();
  s->paletteSize = s->fullScreen ? 256 : std::min<uint32_t>(256, s->desktopColours);
  // A true-colour desktop reserves no static colours: every entry is free.
  s->firstFree = 0;
  // With firstFree 0 a windowed surface frees its whole palette; e.g. a 16-colour desktop gives
  // paletteSize 16 and freeEnd 16, which SetScreenPalette skips as below 256.
  s->freeEnd = s->fullScreen ? 256 : s->paletteSize - s->firstFree;
  s->freeCount = s->freeEnd - s->firstFree;
  // Example: 640x480 gives (10 * 120) / 2 = 600 queued rectangles; small surfaces still get 16.
  s->flushCapacity = std::max<uint32_t>(16, ((width / 64) * (height / 4)) / 2);
  s->pixels.assign(size_t{s->pitch} * height, 0);
  // Accelerated blitting: a 16-bit desktop takes 16-bit pictures, made by
  // the blitter from the indices and the palette.
  if (kind == kKindDibSection && allowAcceleration && s->desktopColours > 256 && s->desktopColours <= 65536) {
    s->blitter = ZanthBlitterCreate(kZanthBlit565);
    if (s->blitter) {
      s->pixels16.assign(size_t{width} * height, 0);
      // SetScreenPalette later passes new colours to the blitter in this same format.
      ZanthBlitterPalette(s->blitter, s->colours, kZanthPaletteBgr | kZanthPaletteQuad);
    }
  }
  return s;
}

void DestroySurface(DisplaySurface* surface) {
  // The blitter is freed before the surface that holds it.
  if (surface) ZanthBlitterFree(surface->blitter);
  delete surface;
}

std::string AcceleratedModeName(const DisplaySurface& s) {
  // Empty when the surface has no blitter.
  if (!s.blitter) return "";
  char name[kZanthBlitterNameBytes];
  return ZanthBlitterModeName(s.blitter, name);
}

uint8_t* SurfaceRow(DisplaySurface* s, uint32_t y) {
  // Bottom up, visual row 0 is the last stored row; e.g. height 204 maps y = 0 to storage row 203.
  const uint32_t row = s->bottomUp ? s->height - 1 - y : y;
  return s->pixels.data() + size_t{row} * s->pitch;
}

ptrdiff_t SurfaceRowStep(const DisplaySurface* s) {
  // Negative for bottom-up storage, so stepping from SurfaceRow(s, 0) walks visual rows downward
  // in either order.
  return s->bottomUp ? -ptrdiff_t(s->pitch) : ptrdiff_t(s->pitch);
}

uint32_t FlushRect(DisplaySurface* s, uint32_t dstX, uint32_t dstY, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!s) return 0;
  // While collecting, rectangles are queued up to flushCapacity; once the queue is full, later
  // calls fall through and flush at once.
  if (s->flushState == 2 && s->flushCount < s->flushCapacity) {
    s->flushList.push_back({dstX, dstY, x, y, w, h});
    ++s->flushCount;
    return 0;
  }
  s->shown = 1;
  const platform::Rect whole{0, 0, int32_t(s->width), int32_t(s->height)};
  // The full-screen picture is sent whole, as a full-screen page is.
  if (s->fullScreen || s->repaintAll) {
    // A whole flush makes queued rectangles needless, so the queue is emptied and collection ends.
    s->repaintAll = 0;
    s->flushState = 0;
    s->flushList.clear();
    s->flushCount = 0;
    Update(s, &whole, 1);
    return kFlushWhole;
  }
  std::vector<platform::Rect> rects;
  auto add = [&](const FlushEntry& e) {
    if (e.w == 0 || e.h == 0) return;
    rects.push_back({int32_t(e.dstX + e.x), int32_t(e.dstY + e.y), int32_t(e.w), int32_t(e.h)});
  };
  // State 1 is set only by FlushCollected: the queued rectangles are sent in one Update, and this
  // call's own rectangle is not added.
  if (s->flushState == 1) {
    for (const FlushEntry& e : s->flushList) add(e);
    s->flushList.clear();
    s->flushCount = 0;
  } else {
    add({dstX, dstY, x, y, w, h});
  }
  Update(s, rects.data(), rects.size());
  return 0;
}

uint32_t FlushAll(DisplaySurface* s) { return s ? FlushRect(s, 0, 0, 0, 0, s->width, s->height) : 0; }

void BeginCollectingFlushes(DisplaySurface* s) {
  if (!s) return;
  s->flushList.clear();
  // Reserving capacity up front keeps push_back from reallocating while collecting.
  s->flushList.reserve(s->flushCapacity);
  s->flushCount = 0;
  s->flushState = 2;
}

void FlushCollected(DisplaySurface* s) {
  if (!s) return;
  if (s->flushState == 2) {
    // State 1 makes FlushRect send the queue. State 0 afterwards turns collection off even when
    // that call took the whole-surface path.
    s->flushState = 1;
    FlushRect(s, 0, 0, 0, 0, 0, 0);
  }
  s->flushState = 0;
}

bool SetDisplayResolution(uint32_t n) {
  const bool set = platform::SetDisplayResolution(n);
  if (set && Screen && Screen->window) Screen->window->Present(true);
  return set;
}

void PresentScreen() {
  DisplaySurface* s = Screen;
  if (!s || !s->pendingPresent || !s->window) return;
  // The flag is cleared first, so one batch of updates is presented once.
  s->pendingPresent = 0;
  s->window->Present();
}

namespace {

// Clips (w, h) at the surface's right and bottom edges; false when nothing is left.
bool ClipToScreen(uint32_t dstX, uint32_t dstY, uint32_t& w, uint32_t& h) {
  DisplaySurface* s = Screen;
  // Coordinates are unsigned, so only the right and bottom edges clip; e.g. dstX 310, w 20 on
  // width 320 leaves w = 10.
  if (!s || dstX >= s->width || dstY >= s->height) return false;
  w = std::min(w, s->width - dstX);
  h = std::min(h, s->height - dstY);
  return w > 0 && h > 0;
}

void PutImage(CopyRule rule, const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h,
              uint32_t srcPitch, uint32_t dstX, uint32_t dstY, uint8_t key, const uint8_t* other) {
  if (!ClipToScreen(dstX, dstY, w, h)) return;
  // The mask or background is read at the same offset, so it must share srcPitch with src.
  const size_t offset = size_t{srcY} * srcPitch + srcX;
  CopySource source{src + offset, ptrdiff_t(srcPitch), other ? other + offset : nullptr};
  // The destination step follows the surface's storage order.
  CopyRect(rule, source, SurfaceRow(Screen, dstY) + dstX, SurfaceRowStep(Screen), w, h, key);
  FlushRect(Screen, 0, 0, dstX, dstY, w, h);
}

}  // namespace

void PutScreenImage(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h, uint32_t srcPitch,
                    uint32_t dstX, uint32_t dstY) {
  PutImage(CopyRule::kPlain, src, srcX, srcY, w, h, srcPitch, dstX, dstY, 0, nullptr);
}

void PutScreenImageTransparent(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h,
                               uint32_t srcPitch, uint32_t dstX, uint32_t dstY, uint8_t key) {
  PutImage(CopyRule::kTransparent, src, srcX, srcY, w, h, srcPitch, dstX, dstY, key, nullptr);
}

void PutScreenImageMask(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h, uint32_t srcPitch,
                        uint32_t dstX, uint32_t dstY, uint8_t key, const uint8_t* mask) {
  PutImage(CopyRule::kMask, src, srcX, srcY, w, h, srcPitch, dstX, dstY, key, mask);
}

void PutScreenImageMerge(const uint8_t* src, uint32_t srcX, uint32_t srcY, uint32_t w, uint32_t h, uint32_t srcPitch,
                         uint32_t dstX, uint32_t dstY, uint8_t key, const uint8_t* background) {
  PutImage(CopyRule::kMerge, src, srcX, srcY, w, h, srcPitch, dstX, dstY, key, background);
}

void GetScreenImage(uint8_t* dst, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h, uint32_t dstPitch,
                    uint32_t srcX, uint32_t srcY) {
  DisplaySurface* s = Screen;
  // Reads clip like writes; going through SurfaceRow puts rows into dst top row first.
  if (!s || !ClipToScreen(srcX, srcY, w, h)) return;
  for (uint32_t y = 0; y < h; ++y) {
    std::memcpy(dst + size_t{dstY + y} * dstPitch + dstX, SurfaceRow(s, srcY + y) + srcX, w);
  }
}

}  // namespace zanth
