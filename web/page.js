// Wires the page to the player: opening (file picker, drag and drop,
// ?src=URL), the buttons and the keys of ZanthPlay (space, left/right, f, l),
// whole-number scaling, and window.zanthPlayer for embedding and tests:
//   load(url) -> Promise (frame 0 shown), play(), pause(), seek(frame) ->
//   Promise (that frame shown), currentFrame, frameCount, frameRate.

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
  const player = new ZantherPlayer(module, canvas, {
    workletUrl: 'zanth_worklet.js',
    onChange: (p) => {
      const last = Math.max(0, p.frameCount - 1);
      seekBar.max = String(last);
      if (!seeking) seekBar.value = String(Math.min(p.currentFrame, last));
      $('position').textContent = `${p.currentFrame} / ${p.frameCount}`;
      $('play').textContent = p.playing ? 'Pause' : 'Play';
      for (const id of ['play', 'back', 'forward', 'seek']) $(id).disabled = !p.film;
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

  async function open(source, name) {
    status('');
    try {
      await player.load(source, name);
      stage.classList.add('loaded');
      $('info').textContent = player.info().join('\n');
      fit();
      return player.currentFrame;
    } catch (e) {
      status(`Cannot open ${name || (source && source.name) || source}: ${e.message || e}`);
      throw e;
    }
  }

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
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch((e) => status(`Full screen refused: ${e.message}`));
  };
  const setLoop = (on) => {
    player.loop = on;
    $('loop').checked = on;
  };

  $('play').addEventListener('click', () => player.toggle());
  $('back').addEventListener('click', () => player.step(-1));
  $('forward').addEventListener('click', () => player.step(1));
  $('fullscreen').addEventListener('click', toggleFullScreen);
  $('loop').addEventListener('change', (e) => setLoop(e.target.checked));
  seekBar.addEventListener('input', () => {
    seeking = true;
    player.seek(Number(seekBar.value)).finally(() => { seeking = false; });
  });
  canvas.addEventListener('click', () => player.toggle());

  document.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement && e.target.type !== 'range' && e.target.type !== 'checkbox') return;
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    switch (e.key) {
      case ' ': player.toggle(); break;
      case 'ArrowLeft': player.step(-1); break;
      case 'ArrowRight': player.step(1); break;
      case 'f': case 'F': toggleFullScreen(); break;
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
  const film = M._zw_open(p, player.bytes.length, 3);  // sound, never skip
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
