"""The page's exact seeks on a long film (bench/web/bench_seek_web.sh): in
headless Chromium, loads the film, lets the index pass cover it in the page's
idle time, then times 100 seeks to random frames (seek to the picture on the
canvas) beside the baseline of the same run, a step of one frame forward in
order (decode and draw); last, opened anew, a seek to its last frame before
the pass has begun.

usage: seek_page_bench.py WEB_DIR FILM.zth
"""

import os
import random
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'web'))
import page_support  # noqa: E402

TIMED = '''
const ms = [];
for (const frame of a[0]) {
  const start = performance.now();
  await zanthPlayer.seek(frame);
  ms.push(performance.now() - start);
}
return ms;
'''

# Right after a fresh open, before the pass has begun: a seek to the last
# frame, with whether the page showed that it worked.
FIRST = '''
await zanthPlayer.load('long.zth');
const stage = document.getElementById('stage');
let shown = false;
const watch = new MutationObserver(() => { shown = shown || stage.classList.contains('working'); });
watch.observe(stage, { attributes: true });
const start = performance.now();
await zanthPlayer.seek(zanthPlayer.frameCount - 1);
const ms = performance.now() - start;
watch.disconnect();
return [ms, shown];
'''

STEPS = '''
await zanthPlayer.seek(a[0]);
const forward = document.getElementById('forward');
const start = performance.now();
for (let i = 0; i < a[1]; i++) forward.click();
return (performance.now() - start) / a[1];
'''


def run(driver, script, *args):
    return driver.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        '(async (...a) => {' + script + '})(...Array.from(arguments).slice(0, -1))'
        '.then(done, (e) => done({error: String(e && e.message || e)}));', *args)


def main():
    web, film = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as site:
        shutil.copytree(web, site, dirs_exist_ok=True)
        shutil.copy(film, os.path.join(site, 'long.zth'))
        server = page_support.start_server(site)
        driver = page_support.start_browser()
        driver.set_script_timeout(600)
        try:
            driver.get('http://127.0.0.1:%d/index.html' % server.server_address[1])
            page_support.wait_for_page(driver)
            start = time.time()
            r = run(driver, 'return await zanthPlayer.load("long.zth");')
            if r != 0:
                raise RuntimeError('the film did not open: %r' % (r,))
            opened = time.time() - start
            frames = driver.execute_script('return zanthPlayer.frameCount')
            start = time.time()
            while not driver.execute_script('return zanthPlayer.indexComplete'):
                time.sleep(0.2)
            indexed = time.time() - start
            index_bytes = driver.execute_script('return zanthPlayer.indexBytes')
            rng = random.Random(30)
            step_ms = run(driver, STEPS, frames // 2, 100)
            seek_ms = run(driver, TIMED, [rng.randrange(frames) for _ in range(100)])
            first = run(driver, FIRST)
            if any(isinstance(r, dict) for r in (seek_ms, step_ms, first)):
                raise RuntimeError('the page failed: %r %r %r' % (seek_ms, step_ms, first))
        finally:
            driver.quit()
            server.shutdown()
    median, worst = statistics.median(seek_ms), max(seek_ms)
    print('film: %d frames, %s' % (frames, os.path.basename(film)))
    print('open: %.1f s; index pass in idle time: %.1f s; checkpoints: %.1f MiB'
          % (opened, indexed, index_bytes / 1048576))
    print('one frame forward in order (baseline): %.2f ms' % step_ms)
    print('100 random exact seeks: median %.1f ms (%.1fx the baseline), worst %.1f ms (%.1fx)'
          % (median, median / step_ms, worst, worst / step_ms))
    print('after a fresh open, a seek to the last frame: %.1f s (%s)'
          % (first[0] / 1000, 'showing "Working..."' if first[1] else 'without the working sign'))


if __name__ == '__main__':
    main()
