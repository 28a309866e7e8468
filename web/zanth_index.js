// The index pass behind the player's exact seeks (decoder/zanth_seek.h): the
// decoder keeps checkpoints of the decoded picture as the pass goes through
// the film, and an exact seek decodes forward from the nearest one. The pass
// runs in the page's idle time, a few milliseconds at a time, so that a seek
// soon costs at most a few frames; a seek beyond where the pass has got runs
// the pass up to it first, in slices that let the page draw in between (the
// player shows that it is working meanwhile).
//
// The pass also checks every frame's data: when it finds damage, the film's
// playable frames (zw_frame_count) shrink, and onFrameCount is called.

'use strict';

class ZantherIndex {
  // module: the ZantherModule; film: the WebFilm* (the player closes it, after
  // calling close() here); width, height: the picture's size.
  constructor(module, film, width, height, { onFrameCount = () => {} } = {}) {
    this.M = module;
    this.film = film;
    this.onFrameCount = onFrameCount;
    this.frameCount = module._zw_frame_count(film);
    this.complete = false;
    this.scheduled = false;
    this.held = false;
    // The cost of a frame until the pass has timed some: a 640x480 picture
    // decodes in 1 to 2 ms here (docs/web.md), the guess leaves room.
    this.guessMsPerFrame = Math.max(0.05, width * height * 6e-6);
    this.timedMs = 0;
    this.timedFrames = 0;
  }

  close() { this.film = 0; }

  get indexedFrames() { return this.film ? this.M._zw_indexed_frames(this.film) : 0; }

  // Milliseconds of decoding per frame, as the pass has measured them.
  get msPerFrame() {
    return this.timedFrames >= 8 ? this.timedMs / this.timedFrames : this.guessMsPerFrame;
  }

  // About how long an exact seek to `frame` would take now.
  costMs(frame) {
    return this.film ? (this.M._zw_seek_cost(this.film, frame) >>> 0) * this.msPerFrame : 0;
  }

  // Runs the pass for about `budgetMs`. Returns true once it has covered the film.
  step(budgetMs) {
    if (!this.film || this.complete) return this.complete;
    const M = this.M, before = this.indexedFrames, start = performance.now();
    this.complete = M._zw_index_step(this.film, Math.max(1, Math.round(budgetMs))) === 1;
    const frames = this.indexedFrames - before;
    if (frames > 0) {
      this.timedMs += performance.now() - start;
      this.timedFrames += frames;
    }
    this.noticeFrameCount();
    return this.complete;
  }

  // Called after anything that decodes: playback finds damage too.
  noticeFrameCount() {
    if (!this.film) return;
    const count = this.M._zw_frame_count(this.film);
    if (count !== this.frameCount) {
      this.frameCount = count;
      this.onFrameCount(count);
    }
  }

  // While held (the player plays, or runs a seek), idle time is left alone;
  // the player runs steps itself.
  hold(on) {
    this.held = on;
    if (!on) this.schedule();
  }

  // Runs the pass in idle time until it has covered the film.
  schedule() {
    if (this.scheduled || this.held || this.complete || !this.film) return;
    this.scheduled = true;
    const run = (deadline) => {
      this.scheduled = false;
      if (this.held || !this.film) return;
      const spare = deadline ? deadline.timeRemaining() : 8;
      if (spare >= 2) this.step(Math.min(8, spare));
      this.schedule();
    };
    if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 100 });
    else setTimeout(run, 10);
  }

  // Runs the pass in slices until a seek to `frame` is quick (it costs at
  // most `quickMs`), yielding to the browser between slices. Resolves to
  // false when abandoned: `stale()` became true, or the index was closed.
  async prepare(frame, quickMs, stale) {
    while (this.film && !this.complete && this.indexedFrames < frame && this.costMs(frame) > quickMs) {
      this.step(12);
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (stale()) return false;
    }
    return !!this.film;
  }
}

if (typeof module !== 'undefined') module.exports = { ZantherIndex };
