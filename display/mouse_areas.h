#pragma once
// Named mouse areas: rectangles of the window that answer a click with their
// name, each with the pointer image shown over it.
//
// Up to 128 areas; only those from the area base up are active. A point is
// in an area when left <= x < right and top <= y < bottom; the most recently
// added active area wins. MOUSEPUSHANDREMOVEALL saves (count, base) on a
// stack of 32 and makes the base the count; MOUSEPOP brings them back.

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth {

constexpr int kMouseAreaCount = 128;
constexpr int kMouseAreaStackDepth = 32;
constexpr size_t kMouseAreaNameChars = 31;  // longer names are cut

struct MouseArea {
  std::string name;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // surface pixels, right and bottom exclusive
  int cursorSlot = -1;                               // bitmap slot of the pointer image, -1 = the arrow
};

// The active area at (x, y), null when none.
const MouseArea* HitMouseArea(int32_t x, int32_t y);

// Adds an area (name cut to 31 characters) and chooses the pointer image
// for the current position. False when 128 areas are in use.
bool AddMouseArea(std::string_view name, int32_t left, int32_t top, int32_t width, int32_t height, int cursorSlot);

// Removes the most recent active area of exactly that name (case matters);
// later areas move down. Nothing when there is none.
void RemoveMouseArea(std::string_view name);

// Every active area goes: the count becomes the base.
void RemoveAllMouseAreas();

// Saves (count, base) and deactivates every area. A push beyond 32 levels
// is refused (false) and changes nothing.
bool PushMouseAreas();
// Restores the latest saved (count, base); false (nothing changes) when the
// stack is empty.
bool PopMouseAreas();

// Count in use and base (for tests and listings).
int MouseAreasInUse();
int MouseAreaBase();

// The pointer image for (x, y): the cursor of the area hit there, or the
// arrow (SetPointerImage of display/pointer.h).
void ChoosePointerImageAt(int32_t x, int32_t y);

// Program start: no areas, empty stack.
void ResetMouseAreas();

}  // namespace zanth
