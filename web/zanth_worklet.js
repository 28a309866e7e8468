// The AudioWorklet processor that plays one sound track of a Zanther film.
//
// The main thread posts the track's samples (Float32Array, interleaved,
// 1 or 2 channels, at the track's rate) as the decoder produces them; the
// processor plays them in order, resampling linearly when the context runs at
// another rate (at the same rate every sample passes unchanged), and reports
// its position in track sample frames against the context's frame clock so
// that the page can tell how much has been heard:
//   {gen, pos, at, dry}  at context frame `at` the track stood at `pos`;
//                        dry: it has played everything it was given.
// Messages in: {type: 'data', samples}, {type: 'stop', pos} (drop what is
// queued, hold at pos), {type: 'start'}, {type: 'reset'} (position 0).
// `gen` counts stops and resets, so that reports sent before one are ignored.

class ZantherTrackProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.channels = o.channels;
    this.step = o.rate / sampleRate;      // track frames per context frame
    this.buffer = new Float32Array(Math.max(4096, o.rate * 4) * this.channels);
    this.capacity = this.buffer.length / this.channels;  // frames
    this.readPos = 0;                     // fractional, in frames since the last reset
    this.writePos = 0;                    // frames
    this.paused = false;
    this.dry = true;
    this.gen = 0;
    this.quanta = 0;
    this.port.onmessage = (e) => this.onMessage(e.data);
    if (o.samples) this.append(o.samples);
  }

  onMessage(m) {
    if (m.type === 'data') {
      this.append(m.samples);
    } else if (m.type === 'stop') {
      this.paused = true;
      this.dry = true;
      this.gen++;
      this.readPos = this.writePos = m.pos;
      this.report(true);
    } else if (m.type === 'start') {
      this.paused = false;
    } else if (m.type === 'reset') {
      this.gen++;
      this.readPos = this.writePos = 0;
      this.report(true);
    }
  }

  append(samples) {
    const frames = samples.length / this.channels;
    const queued = this.writePos - Math.floor(this.readPos);
    if (queued + frames + 2 > this.capacity) {
      // Grow, keeping the queued frames at their positions modulo the new size.
      const capacity = Math.max(this.capacity * 2, queued + frames + 2);
      const next = new Float32Array(capacity * this.channels);
      for (let f = Math.floor(this.readPos); f < this.writePos; f++)
        for (let c = 0; c < this.channels; c++)
          next[(f % capacity) * this.channels + c] = this.buffer[(f % this.capacity) * this.channels + c];
      this.buffer = next;
      this.capacity = capacity;
    }
    const ch = this.channels;
    for (let i = 0; i < frames; i++) {
      const at = ((this.writePos + i) % this.capacity) * ch;
      for (let c = 0; c < ch; c++) this.buffer[at + c] = samples[i * ch + c];
    }
    this.writePos += frames;
  }

  sample(frame, channel) {
    return this.buffer[(frame % this.capacity) * this.channels + channel];
  }

  report(dry) {
    this.port.postMessage({ gen: this.gen, pos: this.readPos, at: currentFrame, dry });
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const n = left.length;
    const startPos = this.readPos;
    let i = 0;
    if (this.paused) {
      left.fill(0);
      if (right) right.fill(0);
      return true;
    }
    {
      const ch = this.channels;
      for (; i < n; i++) {
        const f = Math.floor(this.readPos);
        if (f >= this.writePos) break;
        const frac = this.readPos - f;
        let l = this.sample(f, 0);
        let r = ch === 2 ? this.sample(f, 1) : l;
        if (frac > 0 && f + 1 < this.writePos) {
          const l1 = this.sample(f + 1, 0);
          const r1 = ch === 2 ? this.sample(f + 1, 1) : l1;
          l += (l1 - l) * frac;
          r += (r1 - r) * frac;
        }
        left[i] = l;
        if (right) right[i] = r;
        this.readPos += this.step;
        if (this.readPos > this.writePos) this.readPos = this.writePos;
      }
    }
    for (let k = i; k < n; k++) {
      left[k] = 0;
      if (right) right[k] = 0;
    }
    const dry = i < n;
    if (dry !== this.dry) {
      // A span starts or ends: say where it stood at this quantum's start
      // (a running span), or where it ended.
      this.dry = dry;
      if (dry) this.report(true);
      else this.port.postMessage({ gen: this.gen, pos: startPos, at: currentFrame, dry: false });
      this.quanta = 0;
    } else if (!dry && ++this.quanta % 16 === 0) {
      this.port.postMessage({ gen: this.gen, pos: startPos, at: currentFrame, dry: false });
    }
    return true;
  }
}

registerProcessor('zanther-track', ZantherTrackProcessor);
