#include "display/animation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "decoder/zanth.h"
#include "display/bitmap.h"
#include "display/copy_rules.h"
#include "display/key_queue.h"
#include "display/palette.h"
#include "display/pointer.h"
#include "display/surface.h"
#include "display/window.h"

namespace zanth {

uint32_t AnimationTracks = 0x000FE000;

namespace {

std::array<AnimationSlot, kAnimationSlots>& Slots() {
  static std::array<AnimationSlot, kAnimationSlots> slots;
  return slots;
}

ZanthHandle OpenFile(const AnimationFile& file, uint32_t openFlags, uint32_t readAhead) {
  return ZanthHandle(ZanthOpen(ZanthSource::Path(file.path.c_str()), openFlags, readAhead));
}

uint32_t OpenFlagsFor(uint32_t flags) {
  return ((flags & 1) ? kZanthOpenNeverSkip : 0) | ((flags & 2) ? kZanthOpenLoadAll : 0) | AnimationTracks;
}

std::string ShortName(const std::string& name) {
  size_t start = name.find_last_of("\\/:");
  std::string base = start == std::string::npos ? name : name.substr(start + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.size() > 8) base.resize(8);
  return base;
}

bool PaletteDiffers(const Zanth* z) { return std::memcmp(z->palette, ScreenPalette, 768) != 0; }

void TakeScreenPalette(const uint8_t* palette768) {
  CopyToScreenPalette(palette768);
  SetScreenPalette(Screen, ScreenPalette);
  ++PaletteGeneration;
}

bool IsLastFrame(const Zanth* z) { return z->currentFrame + 1 == z->header.frameCount; }

bool HasRingFrame(const Zanth* z) { return z->header.headerFlags & 1; }

// A handle text: one leading blank skipped, an optional '-', digits only.
int SlotOfHandleText(const std::string& text) {
  size_t i = 0;
  if (!text.empty() && static_cast<unsigned char>(text[0]) < '!') i = 1;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= text.size() || text.size() - i > 9) return -1;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  AnimationSlot* a = AnimationFromHandle(value);
  return a ? int(value - kAnimationHandleBase) : -1;
}

// Waits for a key in single-step play; true when it was Escape (or the
// window went away, which would leave nothing to wait for).
bool WaitForStepKey() {
  PumpWindowMessages();
  uint8_t key = 0;
  while (!TakeKey(key)) {
    if (!DisplayWindowExists()) return true;
    PumpWindowMessages();
    ZanthSoundService();
    SleepBriefly();
  }
  return key == kKeyEscape;
}

// A picture of w x h outside the slots (saved backgrounds, work frames).
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Picture(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t{w} * h, 0) {}
};

// The part of the w x h rectangle at (x, y) that lies on the surface, as an
// offset into the rectangle and a size; false when none does.
struct Overlap {
  uint32_t offX = 0, offY = 0, sx = 0, sy = 0, w = 0, h = 0;
};
bool OnSurface(int64_t x, int64_t y, uint32_t w, uint32_t h, Overlap& o) {
  if (!Screen) return false;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(x + w, Screen->width), y1 = std::min<int64_t>(y + h, Screen->height);
  if (x1 <= x0 || y1 <= y0) return false;
  o = {uint32_t(x0 - x), uint32_t(y0 - y), uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
  return true;
}

void SaveScreen(Picture& p, int64_t x, int64_t y) {
  Overlap o;
  if (OnSurface(x, y, p.width, p.height, o)) GetScreenImage(p.pixels.data(), o.offX, o.offY, o.w, o.h, p.width, o.sx, o.sy);
}

void PutPicture(const Picture& p, int64_t x, int64_t y) {
  Overlap o;
  if (OnSurface(x, y, p.width, p.height, o)) PutScreenImage(p.pixels.data(), o.offX, o.offY, o.w, o.h, p.width, o.sx, o.sy);
}

}  // namespace

std::string WithAnimationExtension(const std::string& name) {
  const size_t at = name.find_last_of(".:\\/");
  if (at != std::string::npos && name[at] == '.') return name;
  return name + ".zth";
}

int OpenAnimation(const AnimationFile& file, uint32_t flags) {
  auto& slots = Slots();
  for (int i = 0; i < kAnimationSlots; ++i) {
    if (slots[i].handle) continue;
    ZanthHandle z = OpenFile(file, OpenFlagsFor(flags), kZanthReadAheadAuto);
    if (!z) return -1;
    slots[i] = AnimationSlot{std::move(z), -1, false, ShortName(file.name)};
    return i;
  }
  return -1;
}

AnimationSlot* AnimationFromHandle(int64_t handle) {
  if (handle < kAnimationHandleBase || handle >= kAnimationHandleBase + kAnimationSlots) return nullptr;
  return AnimationInSlot(int(handle - kAnimationHandleBase));
}

AnimationSlot* AnimationInSlot(int slot) {
  if (slot < 0 || slot >= kAnimationSlots) return nullptr;
  AnimationSlot& a = Slots()[size_t(slot)];
  return a.handle ? &a : nullptr;
}

void CloseAnimation(int slot) {
  if (slot < 0 || slot >= kAnimationSlots) return;
  Slots()[size_t(slot)] = AnimationSlot();
}

void CloseAllAnimations() {
  for (int i = 0; i < kAnimationSlots; ++i) CloseAnimation(i);
}

void DetachScreenOutputs() {
  for (AnimationSlot& a : Slots()) {
    if (a.handle && a.targetBitmap < 0) ZanthSetOutput(a.handle.get(), 0, 0, 0, 0, nullptr, 0);
  }
}

void DetachBitmapOutputs(int bitmapSlot) {
  for (AnimationSlot& a : Slots()) {
    if (a.handle && a.targetBitmap == bitmapSlot) {
      ZanthSetOutput(a.handle.get(), 0, 0, 0, 0, nullptr, 0);
      a.targetBitmap = -1;
    }
  }
}

void AnimationToScreen(AnimationSlot& a, int32_t x, int32_t y) {
  if (!Screen) return;
  const int64_t left = x == -1 ? (int64_t(Screen->width) - a.handle->header.width) / 2
                               : int64_t(x & ~3) + OriginX;
  const int64_t top = y == -1 ? (int64_t(Screen->height) - a.handle->header.height) / 2 : int64_t(y) + OriginY;
  ZanthSetOutput(a.handle.get(), uint32_t(left), uint32_t(top), Screen->pitch, Screen->height, Screen->pixels.data(),
                 Screen->bottomUp ? kZanthOutputBottomUp : 0);
  a.targetBitmap = -1;
}

void AnimationToBitmap(AnimationSlot& a, int bitmapSlot) {
  Bitmap* b = BitmapInSlot(bitmapSlot);
  if (!b) return;
  ZanthSetOutput(a.handle.get(), 0, 0, b->width, b->height, b->pixels.empty() ? nullptr : b->pixels.data(), 0);
  a.targetBitmap = bitmapSlot;
}

void FlushDirtyRects(Zanth* z) {
  DisplaySurface* s = Screen;
  if (!s) return;
  BeginCollectingFlushes(s);
  while (ZanthNextDirtyRect(z, s->dirtyRectMode)) {
    if (FlushRect(s, 0, 0, z->dirtyLeft, z->dirtyTop, z->dirtyWidth, z->dirtyHeight) != 0) break;
  }
  FlushCollected(s);
  PresentScreen();
}

void AdvanceAnimation(AnimationSlot& a, bool withPalette) {
  Zanth* z = a.handle.get();
  RemovePointerIfOverlapping(int32_t(z->outLeft), int32_t(z->outTop), z->header.width, z->header.height);
  if (a.advancePending) {
    a.advancePending = false;
    ZanthAdvance(z);
  }
  if (Bitmap* b = a.targetBitmap >= 0 ? BitmapInSlot(a.targetBitmap) : nullptr) {
    ZanthDecodeFrame(z);
    if (withPalette) {
      if (z->paletteChanged) std::memcpy(b->EnsurePalette(), z->palette, 768);
      else b->palette.reset();
    }
  } else {
    if (withPalette && z->paletteChanged && PaletteDiffers(z)) TakeScreenPalette(&z->palette[0][0]);
    ZanthDecodeFrame(z);
    FlushDirtyRects(z);
  }
  if (IsLastFrame(z) && !HasRingFrame(z)) a.advancePending = true;
  else ZanthAdvance(z);
}

namespace {

void AnimationWaitUntilDue(Zanth* z) {
  while (ZanthNotYetDue(z)) {
    PumpWindowMessages();
    SleepBriefly();
  }
}

}  // namespace

void AnimationDelay(AnimationSlot& a) { AnimationWaitUntilDue(a.handle.get()); }

namespace {

// One PlayAnimation command: the animation, where it plays, and what it
// saved of the screen to give back at the end.
struct Playback {
  Zanth* z = nullptr;
  int slot = -1;       // the animation's slot, or -1 for a file this command opened
  ZanthHandle opened;  // that file, closed at the command's end
  uint32_t flags = 0;
  uint32_t w = 0, h = 0;
  int64_t left = 0, top = 0;
  bool video = false;
  bool transparent = false;
  std::unique_ptr<Picture> background;  // the screen under the animation
  uint8_t savedPalette[768];            // the palette with it
  std::unique_ptr<Picture> work, frame;  // transparent play: the merge and the decoded frame
  int64_t paletteFrame = -1;            // the frame whose palette was last taken
};

// The animation of a handle text (a pending advance done first), else the
// file of that name, opened for this command into `opened`; null when it
// cannot be opened.
Zanth* TakeAnimation(const AnimationFile& file, int slot, uint32_t flags, ZanthHandle& opened) {
  if (slot < 0) {
    opened = OpenFile(file, OpenFlagsFor(flags), kZanthReadAheadAuto);
    return opened.get();
  }
  AnimationSlot& a = Slots()[size_t(slot)];
  if (a.advancePending) {
    a.advancePending = false;
    ZanthAdvance(a.handle.get());
  }
  return a.handle.get();
}

// Places the animation (-1 centres it), saves what it will cover when asked,
// and points the decoder at the screen, or at a frame picture for
// transparent play.
void PrepareOutput(Playback& p, int32_t x, int32_t y) {
  p.w = p.z->header.width;
  p.h = p.z->header.height;
  p.video = !(p.flags & kPlayNoVideo) && Screen;
  if (Screen) {
    p.left = x == -1 ? (int64_t(Screen->width) - p.w) / 2 : int64_t(x & ~3);
    p.top = y == -1 ? (int64_t(Screen->height) - p.h) / 2 : int64_t(y);
  }
  RemovePointerIfOverlapping(p.left, p.top, p.w, p.h);

  p.transparent = p.video && (p.flags & kPlayTransparent);
  if (p.video && (p.flags & (kPlaySaveRestore | kPlayTransparent))) {
    p.background = std::make_unique<Picture>(p.w, p.h);
    SaveScreen(*p.background, p.left, p.top);
    std::memcpy(p.savedPalette, ScreenPalette, 768);
  }
  if (p.transparent) {
    p.work = std::make_unique<Picture>(p.w, p.h);
    p.frame = std::make_unique<Picture>(p.w, p.h);
    ZanthSetOutput(p.z, 0, 0, p.w, p.h, p.frame->pixels.data(), 0);
  } else if (p.video) {
    ZanthSetOutput(p.z, uint32_t(p.left), uint32_t(p.top), Screen->pitch, Screen->height, Screen->pixels.data(),
                   Screen->bottomUp ? kZanthOutputBottomUp : 0);
  }
}

// Before a fade-in the screen goes dark, except the locked colours.
void DarkenForFadeIn() {
  uint8_t dark[768];
  std::memcpy(dark, ScreenPalette, 768);
  for (int i = 0; i < 256; ++i)
    if (!PaletteLock[i]) std::memset(dark + 3 * i, 0, 3);
  std::memcpy(ScreenPalette, dark, 768);
  SetScreenPalette(Screen, ScreenPalette);
  ++PaletteGeneration;
}

// Decodes the present frame and shows it: its palette (faded in on the
// first one when asked), then its pixels.
void ShowFrame(Playback& p, uint8_t key) {
  Zanth* z = p.z;
  ZanthDecodeFrame(z);
  if (!(p.flags & kPlayIgnorePalettes) && z->paletteChanged && int64_t(z->currentFrame) != p.paletteFrame) {
    p.paletteFrame = z->currentFrame;
    if ((p.flags & kPlayFadeInFirst) && Screen) {
      if (p.video && !p.transparent) FlushDirtyRects(z);
      FadeIn(&z->palette[0][0]);
      p.flags &= ~kPlayFadeInFirst;
    } else if (PaletteDiffers(z)) {
      TakeScreenPalette(&z->palette[0][0]);
    }
  }
  if (p.video && !p.transparent) FlushDirtyRects(z);
  if (p.transparent) {
    CopyRect(CopyRule::kMerge, CopySource{p.frame->pixels.data(), ptrdiff_t(p.w), p.background->pixels.data()},
             p.work->pixels.data(), ptrdiff_t(p.w), p.w, p.h, key);
    PutPicture(*p.work, p.left, p.top);
    PresentScreen();
  }
}

// Shows frames until the passes are done or single-step play is ended.
void PlayFrames(Playback& p, int32_t passes) {
  Zanth* z = p.z;
  const uint8_t key = TextOutput().transparent;
  for (;;) {
    do {
      PumpWindowMessages();
      ZanthSoundService();
    } while (AutoPause && DisplayWindowExists() && !DisplayHasFocus() && (SleepBriefly(), true));
    ShowFrame(p, key);
    if ((p.flags & kPlaySingleStep) && WaitForStepKey()) break;
    if (IsLastFrame(z) && --passes == 0) {
      // A file this command opened closes at the end: its last frame first
      // stays for its time, so that the frame's sound is heard to its end.
      if (p.slot < 0 && !(p.flags & kPlayNoTiming)) AnimationWaitUntilDue(z);
      break;
    }
    ZanthAdvance(z);
    if (!(p.flags & kPlayNoTiming)) {
      while (ZanthNotYetDue(z)) SleepBriefly();
    }
  }
}

// Fades out when asked, gives back the saved screen, and closes a file this
// command opened.
void FinishPlayback(Playback& p) {
  if (p.flags & kPlayFadeOutEnd) FadeOutScreen();
  if (p.background) {
    if (std::memcmp(p.savedPalette, ScreenPalette, 768) != 0) TakeScreenPalette(p.savedPalette);
    PutPicture(*p.background, p.left, p.top);
    PresentScreen();
  }
  if (p.slot < 0) {
    p.opened.reset();
    p.z = nullptr;
  } else if (p.transparent) {
    // The frame picture goes away with this command.
    ZanthSetOutput(p.z, 0, 0, 0, 0, nullptr, 0);
  }
}

}  // namespace

bool PlayAnimation(const AnimationFile& file, int32_t x, int32_t y, int32_t passes, uint32_t flags) {
  Playback p;
  p.flags = flags & ~0x8u;
  p.slot = SlotOfHandleText(file.name);
  if (passes == 0) return true;
  p.z = TakeAnimation(file, p.slot, p.flags, p.opened);
  if (!p.z) return false;
  PrepareOutput(p, x, y);
  if ((p.flags & kPlayFadeInFirst) && Screen) DarkenForFadeIn();
  PlayFrames(p, passes);
  FinishPlayback(p);
  return true;
}

ZanthHandle OpenAnimationForBitmaps(const AnimationFile& file) { return OpenFile(file, 0, 0); }

int LoadFrameToBitmap(Zanth* z, int& decodeSlot, bool last) {
  if (decodeSlot < 0) {
    decodeSlot = AllocBitmap(z->header.width, z->header.height);
    if (decodeSlot < 0) return -1;
    Bitmap* d = BitmapInSlot(decodeSlot);
    ZanthSetOutput(z, 0, 0, d->width, d->height, d->pixels.empty() ? nullptr : d->pixels.data(), 0);
  }
  int target = decodeSlot;
  if (!last) {
    target = AllocBitmap(z->header.width, z->header.height);
    if (target < 0) return -1;
  }
  ZanthDecodeFrame(z);
  Bitmap* d = BitmapInSlot(decodeSlot);
  Bitmap* t = BitmapInSlot(target);
  if (t != d) t->pixels = d->pixels;
  if (z->paletteChanged) std::memcpy(t->EnsurePalette(), z->palette, 768);
  if (!last) ZanthAdvance(z);
  return target;
}

}  // namespace zanth
