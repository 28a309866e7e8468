/*
 * Scans the changed-block map in groups of 16 blocks and turns each run of set groups into strips,
 * one per band. Strips are grown into rectangles, which Next hands out one per call through a
 * four-entry queue. The scan position, a strip held back for the next rectangle, and the queue all
 * persist between calls, so after FrameDecoded, Next is called until it returns false.
 */
#include "decoder/dirty_rects.h"

namespace zanth {

// Continues inside the current run, or finds the next run of non-zero map bytes, and returns only
// the part of it within one band. For example, with blocksX 20, a run over blocks 16..47 yields
// (band 0, x 16, 4 blocks), then (band 1, x 0, 20), then (band 2, x 0, 8).
bool DirtyRects::NextStrip(const uint8_t* map, const VideoFormat& f, Strip* s) {
  const uint32_t total = f.blocksX * f.blocksY;
  if (runPos_ >= runEnd_) {
    const uint32_t groups = (total + 15) / 16;
    while (nextGroup_ < groups && !map[nextGroup_]) ++nextGroup_;
    if (nextGroup_ >= groups) return false;
    uint32_t end = nextGroup_;
    while (end < groups && map[end]) ++end;
    runPos_ = nextGroup_ * 16;
    runEnd_ = end * 16 < total ? end * 16 : total;
    nextGroup_ = end;
  }
  s->band = runPos_ / f.blocksX;
  s->x = runPos_ % f.blocksX;
  const uint32_t rest = f.blocksX - s->x;
  s->blocks = runEnd_ - runPos_ < rest ? runEnd_ - runPos_ : rest;
  runPos_ += s->blocks;
  return true;
}

namespace {

struct Box {
  uint32_t x0, y0, x1, y1;  // blocks, exclusive ends
  uint64_t Area() const { return uint64_t{x1 - x0} * (y1 - y0); }
};

}  // namespace

bool DirtyRects::BuildRect(uint32_t mode, const uint8_t* map, const DirtyGeometry& g, DirtyRect* out) {
  if (!hasPending_ && !NextStrip(map, g.format, &pending_)) return false;
  hasPending_ = false;
  Box box{pending_.x, pending_.band, pending_.x + pending_.blocks, pending_.band + 1};
  uint64_t stripArea = pending_.blocks;
  Strip s;
  while (NextStrip(map, g.format, &s)) {
    Box grown{box.x0 < s.x ? box.x0 : s.x, box.y0 < s.band ? box.y0 : s.band,
              box.x1 > s.x + s.blocks ? box.x1 : s.x + s.blocks, box.y1 > s.band + 1 ? box.y1 : s.band + 1};
    // Mode 0 stops when the grown box exceeds 5/4 of the strip blocks it would hold. For example,
    // two 10-block strips growing a 10x3 box give 120 > 100, so the second strip is held back to
    // start the next rectangle.
    if (mode == 0 && grown.Area() * 4 > (stripArea + s.blocks) * 5) {
      pending_ = s;
      hasPending_ = true;
      break;
    }
    box = grown;
    stripArea += s.blocks;
  }
  // Blocks are 4 pixels each way, so block coordinates are scaled by 4. Y modes then double top
  // and height, and the output origin is added.
  DirtyRect r{box.x0 * 4, box.y0 * 4, (box.x1 - box.x0) * 4, (box.y1 - box.y0) * 4};
  if (g.yMode) {
    r.top *= 2;
    r.height *= 2;
  }
  r.left += g.outLeft;
  r.top += g.outTop;
  // Eight-pixel boundaries make the screen copy cheaper; the rectangle only
  // grows where it stays inside the frame.
  if (r.left % 8 != 0 && (r.left & ~7u) > g.outLeft) {
    r.width += r.left & 7;
    r.left &= ~7u;
  }
  const uint32_t leftInFrame = r.left - g.outLeft;
  // The width is rounded up to a multiple of 8 only when the rounded width is still strictly less
  // than the space left to the frame's right edge.
  if (r.width % 8 != 0) {
    const uint32_t rounded = (r.width + 7) & ~7u;
    if (leftInFrame < g.frameWidth && rounded < g.frameWidth - leftInFrame) r.width = rounded;
  }
  *out = r;
  return true;
}

// Merges into the first queued rectangle that has the same columns and touches above or below, or
// the same rows and touches left or right; otherwise appends. Next only builds while fewer than
// four are queued.
void DirtyRects::Queue(const DirtyRect& r) {
  for (int i = 0; i < queued_; ++i) {
    DirtyRect& q = queue_[i];
    if (q.left == r.left && q.width == r.width &&
        (q.top + q.height == r.top || r.top + r.height == q.top)) {
      if (r.top < q.top) q.top = r.top;
      q.height += r.height;
      return;
    }
    if (q.top == r.top && q.height == r.height &&
        (q.left + q.width == r.left || r.left + r.width == q.left)) {
      if (r.left < q.left) q.left = r.left;
      q.width += r.width;
      return;
    }
  }
  queue_[queued_++] = r;
}

// Hands out the oldest rectangle and shifts the rest down, so rectangles leave in the order they
// were queued.
bool DirtyRects::Pop(DirtyRect* out) {
  if (queued_ == 0) return false;
  *out = queue_[0];
  for (int i = 1; i < queued_; ++i) queue_[i - 1] = queue_[i];
  --queued_;
  return true;
}

// Mode 2 drops everything. A newly decoded frame restarts the scan. Up to four rectangles are then
// queued before the oldest is returned. Once nothing is left, the state goes back to idle, which
// scanning() reports.
bool DirtyRects::Next(uint32_t mode, const uint8_t* map, const DirtyGeometry& g, bool paletteChanged,
                      DirtyRect* out) {
  if (mode == 2) {
    Clear();
    return false;
  }
  if (state_ == kDecoded) {
    nextGroup_ = runPos_ = runEnd_ = 0;
    hasPending_ = false;
    queued_ = 0;
    if (map && NextStrip(map, g.format, &pending_)) {
      hasPending_ = true;
      state_ = kScanning;
    } else {
      state_ = kFinished;
      // An empty rectangle tells the caller that only the palette changed.
      if (paletteChanged) Queue(DirtyRect{g.outLeft, g.outTop, 0, 0});
    }
  }
  // Without a map (the output was removed) the scan ends; what is queued is
  // still handed out.
  if (state_ == kScanning && !map) state_ = kFinished;
  while (state_ == kScanning && queued_ < 4) {
    DirtyRect r;
    if (!BuildRect(mode, map, g, &r)) {
      state_ = kFinished;
      break;
    }
    Queue(r);
    // Mode 1 never breaks out of BuildRect, so its one rectangle covers every strip and the scan
    // ends.
    if (mode == 1) state_ = kFinished;
  }
  if (Pop(out)) return true;
  state_ = kIdle;
  return false;
}

}  // namespace zanth
