// The film player of the page: the WebAssembly decoder (zanth.js), a canvas
// and the sound device (zanth_audio.js). The display cycle is the native
// player's: decode a frame, show it, wait until the decoder says the next one
// is due (timed by the master sound track's audio clock, or by the clock when
// the film has no sound), advance. Decoding runs on the main thread in the
// animation frame callback; a frame decodes in well under a millisecond (see
// docs/web.md), so a worker would only add copying.
//
// Frame numbers are 0-based; the ring frame, shown while looping, is frameCount.

'use strict';

class ZantherPlayer {
  // module: the instantiated ZantherModule; canvas: where frames go.
  constructor(module, canvas, { workletUrl = 'zanth_worklet.js', onChange = () => {} } = {}) {
    this.M = module;
    this.canvas = canvas;
    this.workletUrl = workletUrl;
    this.onChange = onChange;
    this.film = 0;            // WebFilm* in the module, 0 when none
    this.bytes = null;
    this.name = '';
    this.playing = false;
    this.loop = false;
    this.device = null;
    this.soundOpened = false;
    this.image = null;
    this.tick = this.tick.bind(this);
    this.ticking = false;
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
    for (let i = 0; i < 7; i++) {
      const d = this.film ? this.M._zw_track_format(this.film, i) >>> 0 : 0;
      if (d) list.push({ index: i, descriptor: d });
    }
    return list;
  }

  // source: a URL, a File/Blob or an ArrayBuffer. Resolves when frame 0 is shown.
  async load(source, name) {
    let buffer;
    if (typeof source === 'string') {
      const response = await fetch(source);
      if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
      buffer = await response.arrayBuffer();
      name = name || decodeURIComponent(new URL(source, location.href).pathname.split('/').pop());
    } else if (source instanceof ArrayBuffer) {
      buffer = source;
    } else {
      buffer = await source.arrayBuffer();
      name = name || source.name;
    }
    this.pause();
    this.close();
    this.bytes = new Uint8Array(buffer);
    this.name = name || 'film.zth';
    await this.openFilm(0);
    return this.currentFrame;
  }

  // Opens this.bytes with sound when the device can play, and shows `frame`.
  async openFilm(frame) {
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
    const M = this.M;
    M.zanthAudio = this.device;
    const p = M._zw_alloc(this.bytes.length);
    if (!p) throw new Error('out of memory');
    M.HEAPU8.set(this.bytes, p);
    this.film = M._zw_open(p, this.bytes.length, 1);
    M._zw_free(p);
    if (!this.film) throw new Error(`${this.name} is not a usable Zanther file`);
    this.soundOpened = M._zw_open_tracks(this.film) !== 0;
    this.fresh = frame === 0;  // frame 0's sound is queued whole
    const w = this.width, h = this.height;
    this.canvas.width = w;
    this.canvas.height = h;
    this.image = new ImageData(Math.max(w, 1), Math.max(h, 1));
    if (frame > 0) {
      M._zw_sound_enable(this.film, 0);
      M._zw_seek(this.film, frame);
      M._zw_decode(this.film);
      M._zw_sound_enable(this.film, -1);
    } else {
      M._zw_decode(this.film);
    }
    this.draw();
    this.onChange(this);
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
    this.M._zw_close(this.film);
    this.film = 0;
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
    if (!this.film || this.playing) return;
    // A film opened before the browser let sound play is opened again with
    // sound now (play is called from a gesture); so is one that starts
    // again from frame 0, whose first frame carries the sound's lead.
    const hasTracks = ZantherPlayer.masterRate(this.bytes) !== 0;
    if (this.device && !this.device.allowed) await this.device.allow();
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
    this.onChange(this);
  }

  toggle() { return this.playing ? this.pause() : this.play(); }

  // Resolves when `frame` is shown.
  seek(frame) {
    if (!this.film) return Promise.reject(new Error('no film'));
    this.seekNow(frame);
    return Promise.resolve(this.currentFrame);
  }

  seekNow(frame) {
    const M = this.M;
    this.fresh = false;  // the sound queued with frame 0 is dropped
    frame = Math.max(0, Math.min(Math.floor(frame), this.frameCount - 1));
    M._zw_sound_enable(this.film, 0);
    M._zw_seek(this.film, frame);
    M._zw_decode(this.film);
    // The sound of the frames that follow starts with silence in place of
    // what was queued for the old position.
    if (this.playing) M._zw_sound_enable(this.film, -1);
    this.draw();
    this.onChange(this);
  }

  // The keys' step: a frame when paused, a second when playing (as ZanthPlay).
  step(direction) {
    if (!this.film) return;
    if (this.playing) {
      this.seekNow(this.currentFrame + direction * Math.max(1, Math.floor(this.frameRate)));
    } else if (direction > 0) {
      if (this.atLastFrame() && !this.loop) return;
      this.M._zw_advance(this.film);
      this.M._zw_decode(this.film);
      this.draw();
      this.onChange(this);
    } else {
      this.seekNow(this.currentFrame - 1);
    }
  }

  tick() {
    if (!this.playing || !this.film) {
      this.ticking = false;
      return;
    }
    const M = this.M, f = this.film;
    let shown = false;
    M._zw_service();
    // Catch up at most a few frames per animation frame; the decoder drops
    // the pictures of late frames itself.
    for (let n = 0; n < 8 && !M._zw_not_yet_due(f); n++) {
      if (this.atLastFrame() && !this.loop) {
        this.playing = false;
        M._zw_sound_enable(f, 0);
        break;
      }
      M._zw_advance(f);
      M._zw_decode(f);
      shown = true;
      if (M._zw_read_error(f)) {
        this.playing = false;
        break;
      }
    }
    if (shown) {
      this.draw();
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

if (typeof module !== 'undefined') module.exports = { ZantherPlayer };
