// Wires the page to the player: opening (file picker, drag and drop,
// ?src=URL), the buttons and the keys of ZanthPlay (space, left/right, f, l),
// whole-number scaling, and window.zanthPlayer for embedding and tests:
//   load(url) -> Promise (frame 0 shown), play(), pause(), seek(frame) ->
//   Promise (that frame shown), currentFrame, frameCount, frameRate. Seeks
// are exact; the index pass behind them runs in idle time (zanth_index.js).

'use strict';

(async () => {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), seekBar = $('seek');
  const status = (text) => { $('status').textContent = text || ''; };

  let module;
  try {
    module = await ZantherModule();
  } catch (e) {
    status(`The decoder did not load: ${e.message || e}`);
    return;
  }

  let seeking = false;
  const buttons = ['play', 'back', 'forward', 'seek'];
  const player = new ZantherPlayer(module, canvas, {
    workletUrl: 'zanth_worklet.js',
    onChange: (p) => {
      const last = Math.max(0, p.frameCount - 1);
      seekBar.max = String(last);
      if (!seeking) seekBar.value = String(Math.min(p.currentFrame, last));
      $('position').textContent = p.film ? position(p) : '';
      $('play').textContent = p.playing ? 'Pause' : 'Play';
      for (const id of buttons) $(id).disabled = !p.film;
      stage.classList.toggle('working', p.working);
      stage.setAttribute('aria-busy', p.working ? 'true' : 'false');
    },
    onDamage: (p) => {
      const damage = p.damage();
      const warning = $('warning');
      warning.hidden = !damage;
      warning.textContent = damage
        ? `Damaged Zanther file: ${damage.reason}. ${p.frameCount} of ${damage.framesInFile} frames can be played.`
        : '';
      if (p.film) $('info').textContent = p.info().join('\n');
    },
  });

  // The largest whole-number scale at which the film fits the stage.
  function fit() {
    const w = player.width, h = player.height;
    if (!w || !h) return;
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    // Whole device pixels per film pixel.
    const scale = Math.max(1, Math.floor(Math.min((box.width * ratio) / w, (box.height * ratio) / h)));
    canvas.style.width = `${(w * scale) / ratio}px`;
    canvas.style.height = `${(h * scale) / ratio}px`;
  }
  new ResizeObserver(fit).observe(stage);
  document.addEventListener('fullscreenchange', fit);

  // Opens a film in place of the one shown; a film that does not open leaves
  // the page empty, with the reason.
  async function open(source, name) {
    status('');
    stage.classList.remove('loaded');
    $('info').textContent = '';
    try {
      await player.load(source, name);
      stage.classList.add('loaded');
      $('info').textContent = player.info().join('\n');
      fit();
      return player.currentFrame;
    } catch (e) {
      if (e.kind !== 'cancelled') status(`Cannot open ${name || ZantherPlayer.nameOf(source)}: ${e.message || e}.`);
      throw e;
    }
  }

  // The controls never throw: what goes wrong is said on the page.
  const report = (e) => {
    if (e && e.kind === 'cancelled') return;
    status(`${e && e.message ? e.message : e}`);
  };
  const safely = (action) => (...args) => {
    try {
      Promise.resolve(action(...args)).catch(report);
    } catch (e) {
      report(e);
    }
  };

  $('file').addEventListener('change', (e) => {
    const file = e.target.files[0];
    if (file) open(file).catch(() => {});
    e.target.value = '';
  });
  stage.addEventListener('dragover', (e) => {
    e.preventDefault();
    stage.classList.add('dragging');
  });
  stage.addEventListener('dragleave', () => stage.classList.remove('dragging'));
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    stage.classList.remove('dragging');
    const file = e.dataTransfer.files[0];
    if (file) open(file).catch(() => {});
  });

  const toggleFullScreen = () => {
    if (document.fullscreenElement) return document.exitFullscreen();
    return stage.requestFullscreen().catch((e) => status(`Full screen refused: ${e.message}`));
  };
  const setLoop = (on) => {
    player.loop = on;
    $('loop').checked = on;
  };

  const toggle = safely(() => player.toggle());
  const back = safely(() => player.step(-1));
  const forward = safely(() => player.step(1));
  $('play').addEventListener('click', toggle);
  $('back').addEventListener('click', back);
  $('forward').addEventListener('click', forward);
  $('fullscreen').addEventListener('click', safely(toggleFullScreen));
  $('loop').addEventListener('change', (e) => setLoop(e.target.checked));
  seekBar.addEventListener('input', safely(async () => {
    if (!player.film) return;
    seeking = true;
    try {
      await player.seek(Number(seekBar.value));
    } finally {
      seeking = false;
      seekBar.value = String(player.currentFrame);
    }
  }));
  canvas.addEventListener('click', toggle);

  document.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement && e.target.type !== 'range' && e.target.type !== 'checkbox') return;
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    switch (e.key) {
      case ' ': toggle(); break;
      case 'ArrowLeft': back(); break;
      case 'ArrowRight': forward(); break;
      case 'f': case 'F': safely(toggleFullScreen)(); break;
      case 'l': case 'L': setLoop(!player.loop); break;
      default: return;
    }
    e.preventDefault();
  });

  window.zanthPlayer = {
    load: (url) => open(url),
    play: () => player.play(),
    pause: () => player.pause(),
    seek: (frame) => player.seek(frame),
    get currentFrame() { return player.currentFrame; },
    get frameCount() { return player.frameCount; },
    get frameRate() { return player.frameRate; },
    get playing() { return player.playing; },
    // Whether a seek is running the index pass in slices (the page shows it).
    get working() { return player.working; },
    // How long a seek may decode before it is sliced and shown as working (ms).
    get workingAfterMs() { return player.workingAfterMs; },
    set workingAfterMs(ms) { player.workingAfterMs = Number(ms); },
    // Frames the index pass has covered, and whether it has covered the film.
    get indexedFrames() { return player.index ? player.index.indexedFrames : 0; },
    get indexComplete() { return !!player.index && player.index.complete; },
    // Bytes its checkpoints hold (in the WebAssembly memory).
    get indexBytes() { return player.film ? module._zw_index_bytes(player.film) >>> 0 : 0; },
    // What the film lost to damage (null when nothing): reason, playableFrames, framesInFile.
    damage: () => player.damage(),
    // Whether the film's sound is playing through the page's sound device
    // (false for a silent film, or before the browser lets sound play).
    get soundOpen() { return player.soundOpened; },
    // The AudioContext the sound plays in (null before a film with sound).
    get audioContext() { return player.device ? player.device.context : null; },
    get loop() { return player.loop; },
    set loop(on) { setLoop(!!on); },
    info: () => player.info(),
    // The given track's sound as an OfflineAudioContext receives it through
    // the worklet: every frame decoded in order, rendered at the track's
    // rate. Resolves to an array of Float32Arrays (left, right).
    renderTrackOffline: (track) => renderTrackOffline(player, module, track),
  };

  const src = new URLSearchParams(location.search).get('src');
  if (src) open(src).catch(() => {});
})();

// A second handle on the same bytes whose sound goes to an OfflineAudioContext.
async function renderTrackOffline(player, module, track) {
  if (!player.bytes) throw new Error('no film');
  const view = new DataView(player.bytes.buffer, player.bytes.byteOffset, 104);
  const d = view.getUint32(72 + 4 * track, true);
  const rate = d & 0xffffff;
  // The longest the track can be: every frame's sound plus a second.
  const frames = player.frameCount;
  const seconds = (frames * (player.period || 0)) / 100000 + 2;
  const length = Math.max(1, Math.ceil(seconds * rate) + rate);
  const context = new OfflineAudioContext({ numberOfChannels: 2, length, sampleRate: rate });
  const device = new ZantherAudioDevice(context, 'zanth_worklet.js', { offline: true });
  await device.prepare();
  const M = module;
  const saved = M.zanthAudio;
  M.zanthAudio = device;
  const p = M._zw_alloc(player.bytes.length);
  M.HEAPU8.set(player.bytes, p);
  const film = M._zw_open(p, player.bytes.length, 7);  // sound, never skip, salvage
  M._zw_free(p);
  M.zanthAudio = saved;  // the opened tracks keep their device
  if (!film) {
    throw new Error('the film does not open');
  }
  // Only the asked-for track is rendered.
  let index = 0;
  for (const id of [...device.tracks.keys()]) {
    if (index++ !== openedIndex(M, film, track)) device.tracks.delete(id);
  }
  M._zw_decode(film);
  for (let i = 1; i < frames; i++) {
    M._zw_advance(film);
    M._zw_decode(film);
  }
  M._zw_service();
  const rendered = await device.renderOffline();
  M._zw_close(film);
  let total = 0;
  for (const t of device.tracks.values()) total += t.pushed;
  return [rendered.getChannelData(0).slice(0, total), rendered.getChannelData(1).slice(0, total)];
}

// The position of `track` among the opened tracks (the back-end opened them in order).
function openedIndex(M, film, track) {
  const opened = M._zw_open_tracks(film);
  let n = 0;
  for (let i = 0; i < track; i++) if (opened & (1 << i)) n++;
  return n;
}

// "m:ss.cc" (or "h:mm:ss.cc") of a time in 10-us units.
function clockText(units) {
  const hundredths = Math.floor(units / 1000);
  const cc = String(hundredths % 100).padStart(2, '0');
  const seconds = Math.floor(hundredths / 100);
  const ss = String(seconds % 60).padStart(2, '0');
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}:${ss}.${cc}`;
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${ss}.${cc}`;
}

// The position: the time of the frame shown and the film's length, then the
// frame (0-based) and the frames; a film without timing gives frames only.
function position(player) {
  const frame = player.currentFrame, frames = player.frameCount, period = player.period;
  const frameText = `frame ${frame} / ${frames}`;
  return period ? `${clockText(frame * period)} / ${clockText(frames * period)}  ${frameText}` : frameText;
}
