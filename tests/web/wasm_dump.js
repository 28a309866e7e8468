// zthdump --md5 with the WebAssembly decoder under node: decodes a film
// through the web build's API (web/wasm/zanth_web.cpp) in playback order,
// prints "<md5 of indices + palette>  frame_NNNNN" per frame as zthdump does,
// and "<md5 of the PCM bytes>  track_<i>" per sound track, as a capture
// device behind the web sound back-end received them.
//
//   node --no-experimental-fetch wasm_dump.js build/web/zanth.js FILM.zth [--index]
//
// --index opens as the page does (keeping what is playable of a damaged
// file) and runs a slice of the index pass before every frame, as the page
// does while it plays: what is decoded must not change.

'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

async function main() {
  const [modulePath, film, option] = process.argv.slice(2);
  const indexing = option === '--index';
  if (!modulePath || !film) {
    console.error('usage: wasm_dump.js zanth.js FILM.zth');
    process.exit(2);
  }
  const factory = require(path.resolve(modulePath));
  const M = await factory();

  // The capture device: takes everything it is given, and like an offline
  // recording nothing counts as heard while the film decodes (so the
  // back-end never finds it run dry and asks for priming).
  const captured = new Map();  // track id -> {index, chunks}
  let nextIndex = 0;
  M.zanthAudio = {
    open(id) { captured.set(id, { index: nextIndex++, chunks: [], sent: 0 }); return true; },
    push(id, bytes) { const t = captured.get(id); t.chunks.push(Buffer.from(bytes)); t.sent += bytes.length; },
    played() { return 0; },
    stop() {}, start() {}, reset() {}, close() {},
  };

  const bytes = fs.readFileSync(film);
  const p = M._zw_alloc(bytes.length);
  M.HEAPU8.set(bytes, p);
  const f = M._zw_open(p, bytes.length, indexing ? 7 : 3);  // sound, never skip (, salvage)
  M._zw_free(p);
  if (!f) {
    console.error(`wasm_dump: ${film} is not a usable Zanther file`);
    process.exit(1);
  }
  const opened = M._zw_open_tracks(f);
  const w = M._zw_width(f), h = M._zw_height(f), frames = M._zw_frame_count(f);
  const lines = [];
  for (let i = 0; i < frames; i++) {
    if (indexing) M._zw_index_step(f, 1);
    if (i > 0) M._zw_advance(f);
    M._zw_decode(f);
    const md5 = crypto.createHash('md5');
    md5.update(M.HEAPU8.subarray(M._zw_indices(f), M._zw_indices(f) + w * h));
    md5.update(M.HEAPU8.subarray(M._zw_palette(f), M._zw_palette(f) + 768));
    lines.push(`${md5.digest('hex')}  frame_${String(i).padStart(5, '0')}`);
  }
  M._zw_service();
  M._zw_close(f);
  // Opened tracks in order of their slots.
  const slots = [];
  for (let i = 0; i < 7; i++) if (opened & (1 << i)) slots.push(i);
  for (const t of captured.values()) {
    const md5 = crypto.createHash('md5');
    for (const c of t.chunks) md5.update(c);
    lines.push(`${md5.digest("hex")}  track_${slots[t.index]}`);
    if (process.env.WASM_DUMP_SIZES) lines.push(`${t.sent} bytes`);
  }
  process.stdout.write(lines.join('\n') + '\n');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
