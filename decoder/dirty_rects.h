#pragma once
// Turns the changed-block map of the last decoded frame into rectangles to
// copy to the screen.
//
// Each map byte covers 16 blocks in scan order (64 pixels of a 4-line band,
// possibly wrapping into the next band). Runs of set bytes become strips, one
// per band they touch. Mode 0 joins consecutive strips while their bounding
// rectangle wastes at most a quarter of its area; mode 1 joins all of them.
// Rectangles are then placed in the buffer (Y modes double top and height),
// widened to 8-pixel boundaries where that stays inside the frame, and queued
// (up to four), a rectangle sharing a whole edge with a queued one being
// merged into it.

#include <cstdint>

#include "decoder/video_decode.h"

namespace zanth {

struct DirtyRect {
  uint32_t left = 0, top = 0, width = 0, height = 0;
};

struct DirtyGeometry {
  VideoFormat format;
  uint32_t frameWidth = 0;   // pixels
  bool yMode = false;        // doubled display height
  uint32_t outLeft = 0, outTop = 0;
};

class DirtyRects {
 public:
  // A frame was decoded into the map: scanning starts over.
  void FrameDecoded() { state_ = kDecoded; }
  void Clear() {
    state_ = kIdle;
    queued_ = 0;
  }
  bool scanning() const { return state_ != kIdle; }

  // The next rectangle, or false when none is left.
  bool Next(uint32_t mode, const uint8_t* map, const DirtyGeometry& g, bool paletteChanged, DirtyRect* out);

 private:
  enum State { kIdle = 0, kDecoded = 1, kScanning = 2, kFinished = 3 };
  struct Strip {
    uint32_t x, band, blocks;  // in blocks
  };

  bool NextStrip(const uint8_t* map, const VideoFormat& f, Strip* s);
  bool BuildRect(uint32_t mode, const uint8_t* map, const DirtyGeometry& g, DirtyRect* out);
  void Queue(const DirtyRect& r);
  bool Pop(DirtyRect* out);

  State state_ = kIdle;
  uint32_t nextGroup_ = 0;  // scan position in the map
  uint32_t runPos_ = 0;     // block position inside the current run of set groups
  uint32_t runEnd_ = 0;
  bool hasPending_ = false;  // a strip found but not yet in a rectangle
  Strip pending_{};
  DirtyRect queue_[4];
  int queued_ = 0;
};

}  // namespace zanth
