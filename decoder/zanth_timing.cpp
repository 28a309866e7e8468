// The parts of the display cycle that are about time and the screen: when a
// frame is due, pausing and resuming sound, and the changed rectangles.

#include "decoder/clock.h"
#include "decoder/zanth_internal.h"

using namespace zanth;

namespace {

// The millisecond clock wraps at 2^32 (every 49.7 days); frame times, in
// 10-us units, live on the same circle, so a player running across the wrap
// keeps its frames due. Times are compared by their signed distance.
constexpr int64_t kClockCircle = (int64_t{1} << 32) * 100;

int64_t OnCircle(int64_t t) {
  t %= kClockCircle;
  return t < 0 ? t + kClockCircle : t;
}

// a - b, between -half and +half the circle.
int64_t Distance(int64_t a, int64_t b) {
  const int64_t d = OnCircle(a - b);
  return d >= kClockCircle / 2 ? d - kClockCircle : d;
}

}  // namespace

void ZanthSoundService() {
  if (OpenTrackCount() > 0) InstalledSoundBackend().service();
}

uint32_t ZanthNotYetDue(Zanth* z) {
  if (!z) return 0;
  ZanthSoundService();
  ZanthPrivate* p = z->internal;
  const bool beforeLast = z->currentFrame + 1 < p->recordCount;
  if (p->tracks.master() < 0) {
    // Clock timing, in 10-us units.
    if (p->frameDue) return 0;
    const int64_t now = int64_t{ZanthMilliseconds()} * 100;
    if (!p->nextFrameTimeSet) {
      p->nextFrameTime = OnCircle(now + p->period);
      p->nextFrameTimeSet = true;
    } else if (Distance(now, p->nextFrameTime) >= 0) {
      p->nextFrameTime = OnCircle(p->nextFrameTime + p->period);
      // A caller far behind drops the backlog instead of racing through it.
      if (Distance(now, p->nextFrameTime) > int64_t{p->period}) p->nextFrameTime = OnCircle(now + p->period);
      if (p->period == 0) return 0;
      p->frameDue = true;
      return 0;
    }
    if (beforeLast && !z->readError) (void)p->frames.ReadAheadStep();
    return 1;
  }
  if (!p->waitingForSound || p->soundPaused) return 0;
  if (p->tracks.MasterPlayed() + 8 >= p->tracks.MasterFrameEnd()) {
    const int64_t now = int64_t{ZanthMilliseconds()} * 100;
    if (p->tracks.MasterSoundShort() && p->soundDueSet) {
      // The sound is used up before this frame's end: the picture goes on at
      // its own period, by the clock, from the last frame the sound timed.
      const int64_t due = OnCircle(p->soundDueTime + p->period);
      if (Distance(now, due) < 0) {
        if (beforeLast && !z->readError) (void)p->frames.ReadAheadStep();
        return 1;
      }
      // A caller far behind drops the backlog instead of racing through it.
      p->soundDueTime = Distance(now, due) > int64_t{p->period} ? now : due;
    } else {
      p->soundDueTime = now;
    }
    p->soundDueSet = true;
    p->waitingForSound = false;
    return 0;
  }
  if (beforeLast && !z->readError) (void)p->frames.ReadAheadStep();
  return 1;
}

uint32_t ZanthSoundEnable(Zanth* z, int32_t mode) {
  if (!z) return 0;
  ZanthSoundService();
  ZanthPrivate* p = z->internal;
  if (mode == 0) {
    if (!p->soundPaused && p->tracks.master() >= 0) {
      p->pausedFrame = z->currentFrame;
      p->tracks.Pause();
      p->soundPaused = true;
    }
    return 1;
  }
  if (!p->soundPaused) return 1;
  if (p->soundRefilled) {
    // A seek while paused queued the sound of the frame shown: play it from
    // there, the frame waiting for its sound as in play.
    p->soundRefilled = false;
    if (!p->tracks.StartRefilled()) return 0;
    p->soundPaused = false;
    p->waitingForSound = p->period != 0;
    return 1;
  }
  const bool ok = p->tracks.Resume(mode, z->currentFrame != p->pausedFrame, z->currentFrame == 0);
  if (!ok) return 0;
  p->soundPaused = false;
  return 1;
}

uint32_t ZanthNextDirtyRect(Zanth* z, uint32_t mode) {
  if (!z) return 0;
  // Blitting a large frame takes a while; the sound device is fed meanwhile.
  ZanthSoundService();
  ZanthPrivate* p = z->internal;
  const uint32_t now = ZanthMilliseconds();
  const bool starting = p->dirty.scanning() && mode != 2;
  if (starting && z->stats.rectQueryStartTime < z->stats.decodeEndTime) {
    z->stats.rectQueryStartTime = now;
    z->stats.decodeEndToQueryMs += now - z->stats.decodeEndTime;
  }
  DirtyGeometry g;
  g.format = p->format;
  g.frameWidth = z->header.width;
  g.yMode = p->yMode != YMode::kNone;
  g.outLeft = z->outLeft;
  g.outTop = z->outTop;
  DirtyRect r;
  if (p->dirty.Next(mode, p->output.present ? p->changedMap : nullptr, g, z->paletteChanged != 0, &r)) {
    z->dirtyLeft = r.left;
    z->dirtyTop = r.top;
    z->dirtyWidth = r.width;
    z->dirtyHeight = r.height;
    return 1;
  }
  if (starting) z->stats.blitTimeMs += now - z->stats.rectQueryStartTime;
  return 0;
}
