// The page's sound device for the decoder's web back-end (platform/audio_web.h):
// one AudioWorkletNode (zanth_worklet.js) per open track, fed with the
// track's samples as the decoder produces them; the played position comes
// from the audio clock (the processor's reports, carried forward by the
// context's currentTime).
//
// With an OfflineAudioContext (offline: true) the samples are gathered while
// the film decodes and handed to each track's processor when its node is
// made, before rendering starts (renderOffline), so that nothing depends on
// message timing; while the film decodes nothing has been heard yet.

'use strict';

class ZantherAudioDevice {
  // context: an AudioContext or OfflineAudioContext; workletUrl: zanth_worklet.js.
  constructor(context, workletUrl, { offline = false } = {}) {
    this.context = context;
    this.workletUrl = workletUrl;
    this.offline = offline;
    this.ready = false;
    this.allowed = false;
    this.tracks = new Map();
  }

  async prepare() {
    await this.context.audioWorklet.addModule(this.workletUrl);
    this.ready = true;
  }

  // A real-time context plays only once the browser lets it run (a user
  // gesture, or an autoplay policy that allows it). The player holds the
  // context suspended while it is paused on a newly opened film, so that the
  // sound of its first frame waits in the worklets as in a primed device.
  canPlay() {
    return this.ready && (this.offline || this.allowed);
  }

  // Tries to let the context run; true when the browser allows it.
  async allow() {
    if (this.offline) return true;
    if (this.context.state !== 'running') {
      await Promise.race([this.context.resume().catch(() => {}), new Promise((r) => setTimeout(r, 200))]);
    }
    if (this.context.state === 'running') this.allowed = true;
    return this.allowed === true;
  }

  async hold() {
    if (!this.offline && this.context.state === 'running') await this.context.suspend();
  }

  async run() {
    if (!this.offline && this.context.state !== 'running') await this.context.resume();
  }

  // The time between the audio clock and the listener's ear, in seconds.
  latency() {
    const c = this.context;
    return (c.baseLatency || 0) + (c.outputLatency || 0);
  }

  // --- called by the decoder's back-end --------------------------------------

  open(id, rate, channels, bits) {
    if (!this.canPlay()) return false;
    const t = {
      rate, channels, bits,
      bytesPerFrame: channels * (bits / 8),
      pushed: 0,               // frames given since open, reset or stop position
      gen: 0,
      paused: false,
      report: { pos: 0, at: 0, dry: true },
      pending: [],             // offline: the samples, in order
      node: null,
    };
    if (!this.offline) t.node = this.makeNode(t, null);
    this.tracks.set(id, t);
    return true;
  }

  push(id, bytes) {
    const t = this.tracks.get(id);
    if (!t) return;
    const samples = ZantherAudioDevice.toFloat(bytes, t.bits);
    t.pushed += samples.length / t.channels;
    if (this.offline) t.pending.push(samples);
    else t.node.port.postMessage({ type: 'data', samples }, [samples.buffer]);
  }

  played(id) {
    const t = this.tracks.get(id);
    if (!t) return 0;
    // Nothing is heard before an offline context renders.
    if (this.offline) return 0;
    const r = t.report;
    let pos = r.pos;
    if (!r.dry && !t.paused) {
      const c = this.context;
      const now = c.currentTime * c.sampleRate;
      pos += ((now - r.at) / c.sampleRate - this.latency()) * t.rate;
    }
    pos = Math.min(pos, t.pushed);
    return Math.max(0, Math.floor(pos)) * t.bytesPerFrame;
  }

  stop(id, playedBytes) {
    const t = this.tracks.get(id);
    if (!t) return;
    const pos = playedBytes / t.bytesPerFrame;
    t.gen++;
    t.paused = true;
    t.pushed = pos;
    t.report = { pos, at: 0, dry: true };
    if (t.node) t.node.port.postMessage({ type: 'stop', pos });
  }

  start(id) {
    const t = this.tracks.get(id);
    if (!t) return;
    t.paused = false;
    if (t.node) t.node.port.postMessage({ type: 'start' });
  }

  reset(id) {
    const t = this.tracks.get(id);
    if (!t) return;
    t.gen++;
    t.pushed = 0;
    t.pending = [];
    t.report = { pos: 0, at: 0, dry: true };
    if (t.node) t.node.port.postMessage({ type: 'reset' });
  }

  close(id) {
    const t = this.tracks.get(id);
    if (!t) return;
    if (t.node) {
      t.node.disconnect();
      t.node.port.close();
    }
    if (!this.offline) this.tracks.delete(id);
    else t.closed = true;  // its samples are still to be rendered
  }

  // --- the rest --------------------------------------------------------------

  makeNode(t, samples) {
    const node = new AudioWorkletNode(this.context, 'zanther-track', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { rate: t.rate, channels: t.channels, samples },
    });
    node.port.onmessage = (e) => {
      if (e.data.gen === t.gen) t.report = e.data;
    };
    node.connect(this.context.destination);
    return node;
  }

  // Offline: makes every gathered track's node and renders. Resolves to the
  // AudioBuffer.
  async renderOffline() {
    for (const t of this.tracks.values()) {
      const total = t.pending.reduce((n, s) => n + s.length, 0);
      const all = new Float32Array(total);
      let at = 0;
      for (const s of t.pending) {
        all.set(s, at);
        at += s.length;
      }
      t.pending = [];
      t.node = this.makeNode(t, all);
    }
    return this.context.startRendering();
  }

  // PCM bytes as they are in the ring (8-bit unsigned or 16-bit signed
  // little-endian) to samples in [-1, 1).
  static toFloat(bytes, bits) {
    if (bits === 8) {
      const out = new Float32Array(bytes.length);
      for (let i = 0; i < bytes.length; i++) out[i] = (bytes[i] - 128) / 128;
      return out;
    }
    const out = new Float32Array(bytes.length >> 1);
    for (let i = 0, j = 0; i < out.length; i++, j += 2) {
      const v = bytes[j] | (bytes[j + 1] << 8);
      out[i] = (v >= 32768 ? v - 65536 : v) / 32768;
    }
    return out;
  }
}

if (typeof module !== 'undefined') module.exports = { ZantherAudioDevice };
