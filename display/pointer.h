#pragma once
// The software mouse pointer, drawn into the surface (the system pointer is
// hidden over the window). Input commands move it (PointerX, PointerY) and
// call DrawPointer; every command that draws into the surface removes it
// first when it overlaps what will change.

#include <cstdint>

namespace zanth {

extern bool SoftwarePointer;     // a mouse is present: the pointer is drawn
extern int16_t PointerX, PointerY;  // surface position, -1 = none known

// Draws PointerImage at (PointerX, PointerY), saving what lies under it;
// nothing when the position is unknown or the pointer is drawn there already.
void DrawPointer();
// Puts back what the pointer covered; nothing when it is not drawn.
void RemovePointer();
// RemovePointer when the pointer image at its position overlaps the rectangle.
void RemovePointerIfOverlapping(int64_t x, int64_t y, int64_t w, int64_t h);
// A script bitmap (its slot) as the pointer image, or -1 for the built-in arrow.
void SetPointerImage(int bitmapSlot);
// Keeps the position inside the window with the whole image visible.
void ClampPointer();
// Forgets the drawn pointer (the surface was replaced) and marks the arrow's
// colours to be chosen again.
void MarkPointerNotDrawn();
void MarkPointerColoursStale();
bool PointerDrawn();

}  // namespace zanth
