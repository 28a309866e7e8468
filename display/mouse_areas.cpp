/*
 * Keeps one static table of named rectangles that map a pointer position to a pointer image, plus
 * a stack of saved (count, base) pairs. Entries from base up to inUse are the active ones. Hit
 * tests and removals scan them newest first. Pushing raises the base to the count, so earlier
 * areas become inactive but are kept.
 */
#include "display/mouse_areas.h"

#include <array>
#include <utility>

#include "display/pointer.h"

namespace zanth {
namespace {

struct AreaTable {
  std::array<MouseArea, kMouseAreaCount> areas;
  int inUse = 0;
  int base = 0;
  std::array<std::pair<int, int>, kMouseAreaStackDepth> stack;
  int depth = 0;
};

AreaTable& T() {
  static AreaTable table;
  return table;
}

}  // namespace

const MouseArea* HitMouseArea(int32_t x, int32_t y) {
  const AreaTable& t = T();
  // Scanning down from inUse - 1 makes a later area win over an earlier one beneath it; e.g. with
  // base 2 and inUse 5, entries 4, 3 and 2 are tested in that order.
  for (int i = t.inUse - 1; i >= t.base; --i) {
    const MouseArea& a = t.areas[size_t(i)];
    if (a.left <= x && x < a.right && a.top <= y && y < a.bottom) return &a;
  }
  return nullptr;
}

void ChoosePointerImageAt(int32_t x, int32_t y) {
  const MouseArea* hit = HitMouseArea(x, y);
  SetPointerImage(hit ? hit->cursorSlot : -1);
}

bool AddMouseArea(std::string_view name, int32_t left, int32_t top, int32_t width, int32_t height, int cursorSlot) {
  AreaTable& t = T();
  if (t.inUse >= kMouseAreaCount) return false;
  MouseArea& a = t.areas[size_t(t.inUse)];
  a.name = std::string(name.substr(0, kMouseAreaNameChars));
  a.left = left;
  a.top = top;
  // Sums wrap as 32-bit numbers do.
  a.right = int32_t(uint32_t(left) + uint32_t(width));
  a.bottom = int32_t(uint32_t(top) + uint32_t(height));
  a.cursorSlot = cursorSlot;
  ++t.inUse;
  // The new area may now lie under the pointer, so the image is chosen again at once.
  ChoosePointerImageAt(PointerX, PointerY);
  return true;
}

void RemoveMouseArea(std::string_view name) {
  AreaTable& t = T();
  for (int i = t.inUse - 1; i >= t.base; --i) {
    if (t.areas[size_t(i)].name != name) continue;
    // Shifting the later entries down keeps the oldest-to-newest order that hit testing relies on.
    for (int j = i; j + 1 < t.inUse; ++j) t.areas[size_t(j)] = std::move(t.areas[size_t(j) + 1]);
    --t.inUse;
    return;
  }
}

void RemoveAllMouseAreas() { T().inUse = T().base; }

bool PushMouseAreas() {
  AreaTable& t = T();
  if (t.depth >= kMouseAreaStackDepth) return false;
  // The count is saved too, so a pop discards every area added after the push.
  t.stack[size_t(t.depth++)] = {t.inUse, t.base};
  t.base = t.inUse;
  return true;
}

bool PopMouseAreas() {
  AreaTable& t = T();
  if (t.depth == 0) return false;
  const auto [inUse, base] = t.stack[size_t(--t.depth)];
  t.inUse = inUse;
  t.base = base;
  return true;
}

int MouseAreasInUse() { return T().inUse; }
int MouseAreaBase() { return T().base; }

void ResetMouseAreas() {
  AreaTable& t = T();
  t.inUse = t.base = t.depth = 0;
}

}  // namespace zanth
