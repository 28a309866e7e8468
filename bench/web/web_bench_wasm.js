// The WebAssembly half of the web benchmark (bench/web/bench_web.sh): frames a
// second of the web build's decoder under node, each frame decoded and turned
// into RGBA exactly as the page does (zw_decode), in looping playback order.
//
//   node --no-experimental-fetch web_bench_wasm.js build/web/zanth.js FILM.zth ...
//   prints: <file> wasm <frames per second>

'use strict';

const fs = require('fs');
const path = require('path');

(async () => {
  const [modulePath, ...films] = process.argv.slice(2);
  const M = await require(path.resolve(modulePath))();
  for (const film of films) {
    const bytes = fs.readFileSync(film);
    const p = M._zw_alloc(bytes.length);
    M.HEAPU8.set(bytes, p);
    const f = M._zw_open(p, bytes.length, 0);
    M._zw_free(p);
    if (!f) throw new Error(`${film} does not open`);
    // The best of three rounds of a second: the machine may be busy.
    let best = 0;
    for (let round = 0; round < 3; round++) {
      const start = process.hrtime.bigint();
      let frames = 0, seconds = 0;
      while (seconds < 1.0 || frames < 120) {
        M._zw_decode(f);
        M._zw_advance(f);
        frames++;
        seconds = Number(process.hrtime.bigint() - start) / 1e9;
      }
      best = Math.max(best, frames / seconds);
    }
    M._zw_close(f);
    console.log(`${path.basename(film)} wasm ${best.toFixed(0)}`);
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
