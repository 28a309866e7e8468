#pragma once
// Animation slots and playback: up to 32 open Zanther files (script handles
// 3000 + slot) stepped by the script, and the one-command player
// (PlayAnimation) with its own frame loop.
//
// Frames are decoded straight into the surface (or a bitmap); only the
// decoder's changed rectangles are flushed, collected and presented once per
// frame. Sound stays in step through the decoder's timing and
// ZanthSoundService, which every wait here calls.

#include <cstdint>
#include <string>

#include "decoder/zanth_handle.h"

namespace zanth {

constexpr int kAnimationSlots = 32;
constexpr int32_t kAnimationHandleBase = 3000;

// Sound tracks opened by later opens (0x2000 << i for track i); all seven at start.
extern uint32_t AnimationTracks;

struct AnimationSlot {
  ZanthHandle handle;
  int targetBitmap = -1;        // bitmap slot receiving the frames, -1 = the screen
  bool advancePending = false;  // the last frame was shown; advance at the next step
  std::string name;             // file name without folder and extension, at most 8 characters
};

// PlayAnimation flags.
constexpr uint32_t kPlayNeverSkip = 0x1;
constexpr uint32_t kPlayLoadAll = 0x2;
constexpr uint32_t kPlayNoTiming = 0x4;
constexpr uint32_t kPlaySaveRestore = 0x10;
constexpr uint32_t kPlayFadeInFirst = 0x20;
constexpr uint32_t kPlayFadeOutEnd = 0x40;
constexpr uint32_t kPlaySingleStep = 0x80;
constexpr uint32_t kPlayTransparent = 0x100;
constexpr uint32_t kPlayIgnorePalettes = 0x200;
constexpr uint32_t kPlayNoVideo = 0x400;

// A name whose last '.', ':' or '\' (or '/') is not a '.' gets ".zth".
std::string WithAnimationExtension(const std::string& name);

// A film a script names: `name` as the script wrote it (the slot's short
// name comes from it), `path` the native path to open, which the player
// found for WithAnimationExtension(name) by its own naming rule.
struct AnimationFile {
  std::string name;
  std::string path;
};

// Opens a file into the lowest empty slot; flags bit 0 never skips late
// video, bit 1 loads the whole file. The slot, or -1 when none is free or the
// file cannot be opened.
int OpenAnimation(const AnimationFile& file, uint32_t flags);
// The slot of a script handle, null when out of range or not open.
AnimationSlot* AnimationFromHandle(int64_t handle);
AnimationSlot* AnimationInSlot(int slot);
void CloseAnimation(int slot);
void CloseAllAnimations();

// Sends the animation's frames to the screen at (x, y) (-1 centres; x is
// rounded down to a multiple of 4 and both get the origin), or into a bitmap.
void AnimationToScreen(AnimationSlot& a, int32_t x, int32_t y);
void AnimationToBitmap(AnimationSlot& a, int bitmapSlot);

// Shows the current frame and moves on (ANIMATIONADVANCE); never waits.
void AdvanceAnimation(AnimationSlot& a, bool withPalette);
// Waits, pumping messages, until the current frame is due.
void AnimationDelay(AnimationSlot& a);

// Flushes the rectangles the last decode changed, in one presented update.
void FlushDirtyRects(Zanth* z);

// ANIMATIONPLAY: plays an open animation when `file.name` is its handle
// text, else the file, at (x, y) (-1 centres; origin already added). False
// when the file could not be opened. The caller has checked for the window
// unless kPlayNoVideo.
bool PlayAnimation(const AnimationFile& file, int32_t x, int32_t y, int32_t passes, uint32_t flags);

// ANIMATIONLOADTOBITMAP's pieces: the open (no sound), then one frame per
// call into a new bitmap (`last`: into the decode bitmap itself); returns the
// bitmap slot, -1 when no slot is free.
ZanthHandle OpenAnimationForBitmaps(const AnimationFile& file);
int LoadFrameToBitmap(Zanth* z, int& decodeSlot, bool last);

// The surface is going away: animations drawing into it lose their output.
void DetachScreenOutputs();
// A bitmap is going away: animations drawing into it lose their output.
void DetachBitmapOutputs(int bitmapSlot);

}  // namespace zanth
