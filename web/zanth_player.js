// The film player of the page: the WebAssembly decoder (zanth.js), a canvas
// and the sound device (zanth_audio.js). The display cycle is the native
// player's: decode a frame, show it, wait until the decoder says the next one
// is due (timed by the master sound track's audio clock, or by the clock when
// the film has no sound), advance. Decoding runs on the main thread in the
// animation frame callback; a frame decodes in well under a millisecond (see
// docs/web.md), so a worker would only add copying. Films open with every
// late frame's picture decoded (only its display is skipped) and with what is
// playable of a damaged file kept; seeks are exact (zanth_index.js).
//
// Frame numbers are 0-based; the ring frame, shown while looping, is frameCount.

'use strict';

// Why a film could not be opened: kind is 'fetch' (the download or the file
// failed), 'damaged' (a Zanther file of which nothing can be played), 'memory',
// 'not-zanther', or 'cancelled' (another film was asked for meanwhile).
class ZantherOpenError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

class ZantherPlayer {
  // module: the instantiated ZantherModule; canvas: where frames go.
  // onChange(player) follows every change of frame, state or film; onDamage
  // (player) follows a change of what the film lost to damage.
  constructor(module, canvas, { workletUrl = 'zanth_worklet.js', onChange = () => {}, onDamage = () => {} } = {}) {
    this.M = module;
    this.canvas = canvas;
    this.workletUrl = workletUrl;
    this.onChange = onChange;
    this.onDamage = onDamage;
    this.film = 0;            // WebFilm* in the module, 0 when none
    this.index = null;        // its ZantherIndex
    this.bytes = null;
    this.name = '';
    this.playing = false;
    this.loop = false;
    this.device = null;
    this.soundOpened = false;
    this.image = null;
    this.tick = this.tick.bind(this);
    this.ticking = false;
    this.generation = 0;      // counts loads: a load that another one overtook gives up
    this.seekTarget = null;   // the latest frame asked for while a seek runs
    this.seekRun = null;      // the Promise of the latest seeks
    this.seeking = false;     // while they run
    this.seekingTo = 0;       // the frame they go to now
    this.working = false;     // a seek is running the index pass in slices
    this.workingAfterMs = 300;  // a seek whose decoding would take longer slices it
  }

  get frameCount() { return this.film ? this.M._zw_frame_count(this.film) : 0; }
  get currentFrame() { return this.film ? this.M._zw_current_frame(this.film) : 0; }
  get width() { return this.film ? this.M._zw_width(this.film) : 0; }
  get height() { return this.film ? this.M._zw_height(this.film) : 0; }

  // The frame duration in 10-us units (0: the film has no timing).
  get period() {
    if (!this.film) return 0;
    const r = this.M._zw_frame_rate_field(this.film);
    return r > 0 ? r * 100 : -r;
  }

  get frameRate() { return this.period ? 100000 / this.period : 0; }

  trackFormats() {
    const list = [];
    for (let i = 0; i < this.M._zw_track_count(); i++) {
      const d = this.film ? this.M._zw_track_format(this.film, i) >>> 0 : 0;
      if (d) list.push({ index: i, descriptor: d });
    }
    return list;
  }

  // What the film lost to damage: null for a sound film, else { reason,
  // playableFrames, framesInFile, firstDamagedFrame }.
  damage() {
    const M = this.M, f = this.film;
    if (!f || !M._zw_damaged(f)) return null;
    const at = M._zw_damage_reason(f);
    let end = at;
    while (end < at + 160 && M.HEAPU8[end]) end++;
    return {
      reason: String.fromCharCode(...M.HEAPU8.subarray(at, end)),
      playableFrames: M._zw_damage_playable_frames(f),
      framesInFile: M._zw_damage_frames_in_file(f),
      firstDamagedFrame: M._zw_damage_first_frame(f),
    };
  }

  // source: a URL, a File/Blob or an ArrayBuffer. Resolves when frame 0 is
  // shown; rejects with a ZantherOpenError, the previous film closed.
  async load(source, name) {
    const generation = ++this.generation;
    this.unload();
    name = name || ZantherPlayer.nameOf(source);
    this.name = name;
    const overtaken = () => new ZantherOpenError('cancelled', `${name}: another film was opened`);
    let buffer;
    try {
      buffer = await ZantherPlayer.fetchBytes(source);
    } catch (e) {
      throw generation === this.generation ? e : overtaken();
    }
    if (generation !== this.generation) throw overtaken();
    this.bytes = new Uint8Array(buffer);
    try {
      await this.openFilm(0);
    } catch (e) {
      if (generation === this.generation) this.unload();
      throw e;
    }
    return this.currentFrame;
  }

  static nameOf(source) {
    if (typeof source === 'string') {
      try {
        return decodeURIComponent(new URL(source, location.href).pathname.split('/').pop()) || source;
      } catch (e) {
        return source;
      }
    }
    return (source && source.name) || 'film.zth';
  }

  static async fetchBytes(source) {
    if (source instanceof ArrayBuffer) return source;
    if (typeof source === 'string') {
      let response;
      try {
        response = await fetch(source);
      } catch (e) {
        throw new ZantherOpenError('fetch', `the file could not be fetched (${e.message || e})`);
      }
      if (!response.ok) {
        throw new ZantherOpenError('fetch', `the file could not be fetched (${response.status} ${response.statusText})`.replace(' )', ')'));
      }
      try {
        return await response.arrayBuffer();
      } catch (e) {
        throw new ZantherOpenError('fetch', `the file could not be fetched (${e.message || e})`);
      }
    }
    try {
      return await source.arrayBuffer();
    } catch (e) {
      throw new ZantherOpenError('fetch', `the file could not be read (${e.message || e})`);
    }
  }

  // Why bytes that do not open are refused: a file with a Zanther signature
  // is damaged beyond salvage, anything else is not a Zanther file.
  static refusal(bytes) {
    const signature = bytes.length >= 4 ? String.fromCharCode(...bytes.subarray(0, 4)) : '';
    if (signature === 'ZTH2' || signature === 'ZTH4') {
      return new ZantherOpenError('damaged', 'the file is damaged: no frame of it can be played');
    }
    return new ZantherOpenError('not-zanther', 'not a Zanther file');
  }

  // Opens this.bytes with sound when the device can play, and shows `frame`.
  async openFilm(frame) {
    const generation = this.generation;
    const rate = ZantherPlayer.masterRate(this.bytes);
    // The context runs at the master track's rate where the browser allows,
    // so that its samples pass unchanged; a film at another rate gets a new one.
    if (rate && this.device && this.device.context.sampleRate !== rate && this.device.rateChosen) {
      await this.device.context.close().catch(() => {});
      this.device = null;
    }
    if (rate && !this.device) await this.makeDevice(rate);
    if (this.device) {
      // Sound is allowed after a gesture, or when the autoplay policy permits
      // it; until play the context holds, with frame 0's sound queued.
      await this.device.allow();
      await this.device.hold();
    }
    if (generation !== this.generation) throw new ZantherOpenError('cancelled', `${this.name}: another film was opened`);
    const M = this.M;
    M.zanthAudio = this.device;
    const p = M._zw_alloc(this.bytes.length);
    if (!p) throw new ZantherOpenError('memory', 'the file does not fit in memory');
    M.HEAPU8.set(this.bytes, p);
    this.film = M._zw_open(p, this.bytes.length, 7);  // sound, never skip, salvage
    M._zw_free(p);
    if (!this.film) throw ZantherPlayer.refusal(this.bytes);
    if (M._zw_frame_count(this.film) === 0 && M._zw_damaged(this.film)) {
      this.M._zw_close(this.film);
      this.film = 0;
      throw ZantherPlayer.refusal(this.bytes);
    }
    this.soundOpened = M._zw_open_tracks(this.film) !== 0;
    this.fresh = frame === 0;  // frame 0's sound is queued whole
    const w = this.width, h = this.height;
    this.index = new ZantherIndex(M, this.film, w, h, {
      onFrameCount: () => {
        this.onDamage(this);
        this.onChange(this);
      },
    });
    this.canvas.width = w;
    this.canvas.height = h;
    this.image = new ImageData(Math.max(w, 1), Math.max(h, 1));
    this.onDamage(this);
    if (frame > 0) {
      M._zw_sound_enable(this.film, 0);
      await this.seek(frame);
      M._zw_sound_enable(this.film, -1);
    } else {
      M._zw_decode(this.film);
      this.index.noticeFrameCount();
      this.draw();
    }
    this.onChange(this);
    this.index.schedule();
  }

  async makeDevice(rate) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) return;
    let context, rateChosen = true;
    try {
      context = new Context({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      context = new Context({ latencyHint: 'interactive' });  // the device's own rate; the worklet resamples
      rateChosen = false;
    }
    const device = new ZantherAudioDevice(context, this.workletUrl);
    device.rateChosen = rateChosen;
    try {
      await device.prepare();
      this.device = device;
    } catch (e) {
      console.warn('no sound:', e);
      context.close();
    }
  }

  close() {
    if (!this.film) return;
    this.index.close();
    this.index = null;
    this.M._zw_close(this.film);
    this.film = 0;
  }

  // Stops and closes the film and clears the picture.
  unload() {
    this.pause();
    this.close();
    this.bytes = null;
    this.name = '';
    this.working = false;
    const context = this.canvas.getContext('2d');
    context.clearRect(0, 0, this.canvas.width, this.canvas.height);
    this.onDamage(this);
    this.onChange(this);
  }

  // The rate of the film's first track, read from the header (0: no sound).
  static masterRate(bytes) {
    if (bytes.length < 104) return 0;
    const view = new DataView(bytes.buffer, bytes.byteOffset, 104);
    for (let i = 0; i < 7; i++) {
      const d = view.getUint32(72 + 4 * i, true);
      if ((d & 0xffffff) && (d & ((1 << 30) | (1 << 26)))) return d & 0xffffff;
    }
    return 0;
  }

  atLastFrame() { return this.currentFrame + 1 >= this.frameCount; }

  async play() {
    if (this.seeking) await this.seekRun.catch(() => {});
    if (!this.film || this.playing) return;
    // A film opened before the browser let sound play is opened again with
    // sound now (play is called from a gesture); so is one that starts
    // again from frame 0, whose first frame carries the sound's lead.
    const hasTracks = ZantherPlayer.masterRate(this.bytes) !== 0;
    if (this.device && !this.device.allowed) await this.device.allow();
    if (!this.film) return;
    if (this.atLastFrame() && !this.loop) this.seekNow(0);
    const reopen = hasTracks && this.device && this.device.canPlay() &&
                   (!this.soundOpened || (this.currentFrame === 0 && !this.fresh));
    if (reopen) {
      const frame = this.currentFrame;
      this.close();
      await this.openFilm(frame);
    }
    this.fresh = false;
    this.playing = true;
    this.index.hold(true);
    this.M._zw_sound_enable(this.film, 1);
    if (this.device) await this.device.run().catch(() => {});
    this.onChange(this);
    if (!this.ticking) {
      this.ticking = true;
      requestAnimationFrame(this.tick);
    }
  }

  pause() {
    if (!this.film || !this.playing) return;
    this.playing = false;
    this.M._zw_sound_enable(this.film, 0);
    this.index.hold(false);
    this.onChange(this);
  }

  toggle() { return this.playing ? this.pause() : this.play(); }

  // Goes to `frame` exactly as playing from the start shows it. Resolves to
  // the frame shown once it is shown (a seek asked for meanwhile goes on from
  // there and settles both); rejects when there is no film or it is closed.
  seek(frame) {
    if (!this.film) return Promise.reject(new Error('no film'));
    this.seekTarget = Number.isFinite(Number(frame)) ? Number(frame) : 0;
    if (!this.seeking) this.seekRun = this.runSeeks(this.film);
    return this.seekRun;
  }

  // Seeks to seekTarget until no newer one is asked for. `seeking` is set
  // and cleared in the loop's own steps, not when its Promise settles, so
  // that a seek asked for in the same task as the end of the last one
  // starts a new run.
  async runSeeks(film) {
    this.seeking = true;
    try {
      while (this.seekTarget !== null) {
        if (this.film !== film) throw ZantherPlayer.closed();
        const frame = this.clampFrame(this.seekTarget);
        this.seekTarget = null;
        this.seekingTo = frame;
        if (this.index.costMs(frame) > this.workingAfterMs) {
          await this.prepareSeek(film, frame);
          if (this.film !== film) throw ZantherPlayer.closed();
          if (this.seekTarget !== null) continue;
        }
        this.seekNow(frame);
      }
      return this.currentFrame;
    } finally {
      this.seeking = false;
    }
  }

  // Runs the index pass up to `frame` in slices, showing that it works.
  async prepareSeek(film, frame) {
    const M = this.M;
    this.working = true;
    this.index.hold(true);
    if (this.playing) M._zw_sound_enable(film, 0);
    this.onChange(this);
    try {
      await this.index.prepare(frame, this.workingAfterMs / 4, () => this.film !== film || this.seekTarget !== null);
    } finally {
      if (this.film === film) {
        this.working = false;
        if (!this.playing) this.index.hold(false);
        this.onChange(this);
      }
    }
  }

  // A seek's film was closed (another film was opened) before it arrived.
  static closed() { return new ZantherOpenError('cancelled', 'the film was closed'); }

  clampFrame(frame) { return Math.max(0, Math.min(Math.floor(frame), this.frameCount - 1)); }

  seekNow(frame) {
    const M = this.M, f = this.film;
    this.fresh = false;  // the sound queued with frame 0 is dropped
    M._zw_sound_enable(f, 0);
    if (!M._zw_seek_exact(f, this.clampFrame(frame))) {
      this.playing = false;
    } else {
      M._zw_decode(f);
      // The sound of the frames that follow starts with silence in place of
      // what was queued for the old position.
      if (this.playing) M._zw_sound_enable(f, -1);
    }
    this.index.noticeFrameCount();
    this.draw();
    this.onChange(this);
  }

  // The keys' step: a frame when paused, a second when playing (as
  // ZanthPlay). Resolves when the new frame is shown.
  step(direction) {
    if (!this.film) return Promise.resolve(0);
    // While a seek runs, steps go on from where it goes.
    const from = !this.seeking ? this.currentFrame : this.seekTarget !== null ? this.seekTarget : this.seekingTo;
    if (this.playing) return this.seek(from + direction * Math.max(1, Math.floor(this.frameRate)));
    if (direction < 0 || this.seeking) return this.seek(from + direction);
    if (this.atLastFrame() && !this.loop) return Promise.resolve(this.currentFrame);
    // Forwards, decoding in order gives the next frame exactly.
    this.M._zw_advance(this.film);
    this.M._zw_decode(this.film);
    this.index.noticeFrameCount();
    this.draw();
    this.onChange(this);
    return Promise.resolve(this.currentFrame);
  }

  tick() {
    if (!this.playing || !this.film) {
      this.ticking = false;
      return;
    }
    if (this.working) {
      requestAnimationFrame(this.tick);
      return;
    }
    const M = this.M, f = this.film;
    let shown = false;
    M._zw_service();
    // Catch up at most a few frames per animation frame; a late frame's
    // picture is decoded (the next ones build on it) but not drawn.
    for (let n = 0; n < 8 && !M._zw_not_yet_due(f); n++) {
      if (this.atLastFrame() && !this.loop) {
        this.playing = false;
        M._zw_sound_enable(f, 0);
        this.index.hold(false);
        break;
      }
      M._zw_advance(f);
      M._zw_decode(f);
      shown = true;
      if (M._zw_read_error(f)) {
        this.playing = false;
        this.index.hold(false);
        break;
      }
    }
    if (shown) {
      this.draw();
      this.index.noticeFrameCount();
      // The index pass goes on in the time the frame leaves.
      if (this.playing) this.index.step(4);
      this.onChange(this);
    } else if (!this.playing) {
      this.onChange(this);
    }
    requestAnimationFrame(this.tick);
  }

  draw() {
    if (!this.film) return;
    const M = this.M;
    const n = this.width * this.height * 4;
    if (n === 0) return;
    this.image.data.set(M.HEAPU8.subarray(M._zw_rgba(this.film), M._zw_rgba(this.film) + n));
    this.canvas.getContext('2d').putImageData(this.image, 0, 0);
  }

  // The figures zthinfo gives for the film, as lines of text.
  info() {
    if (!this.film) return [];
    const M = this.M, f = this.film;
    const frames = this.frameCount;
    const flags = M._zw_header_flags(f);
    const yes = (v) => (v ? 'Yes' : 'No');
    const tenthsFps = this.period ? Math.floor(1000000 / this.period) : 0;
    const size = this.bytes.length;
    const lines = [
      `Information on ${this.name}:`,
      `Width: ${this.width}`,
      `Height: ${this.height}`,
      `Frames: ${frames}`,
      `Frames per second: ${Math.floor(tenthsFps / 10)}.${tenthsFps % 10}`,
      `Milliseconds per frame: ${tenthsFps ? Math.floor(10000 / tenthsFps) : 0}.${tenthsFps ? Math.floor(100000 / tenthsFps) % 10 : 0}`,
      `Total size: ${size}`,
      `Average data rate: ${frames && this.period ? Math.floor((size * 100000) / (this.period * frames)) : 0}`,
      `Average frame size: ${frames ? Math.floor(size / frames) : 0}`,
      `Largest frame size: ${M._zw_largest_frame(f) >>> 0}`,
      `Highest one second data rate: ${M._zw_peak_second_bytes(f) >>> 0}`,
      `Highest one second data rate start frame: ${M._zw_peak_second_frame(f) >>> 0}`,
      `Ring frame: ${yes(flags & 1)}`,
      `Y-interlaced: ${yes(flags & 2)}`,
      `Y-doubled: ${yes(flags & 4)}`,
    ];
    for (const t of this.trackFormats()) {
      const d = t.descriptor;
      lines.push(`Track ${t.index + 1}: ${d & 0xffffff} KHz, ${(d >>> 29) & 1 ? 16 : 8} bit, ` +
                 `${(d >>> 28) & 1 ? 'Stereo' : 'Mono'} sound data${(d >>> 27) & 1 ? ' (Quor Audio)' : ''}.`);
    }
    if (this.trackFormats().length && !this.soundOpened) lines.push('(sound starts with the first play)');
    return lines;
  }
}

if (typeof module !== 'undefined') module.exports = { ZantherPlayer, ZantherOpenError };
