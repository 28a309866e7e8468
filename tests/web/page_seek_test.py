"""Exact seeking in the player page (headless Chromium): after the seek bar's
seeks (zanthPlayer.seek), the ◀ and ▶ steps and seeks while playing, the
canvas shows exactly the frame that decoding in order from frame 0 shows
(the native zthdump's frames), on films with sound and a ring frame, with a
palette change in every frame, with key frames, and coded every other line;
before, during and after the index pass; a long seek shows that it works.

usage: page_seek_test.py SOURCE_DIR WEB_DIR ZTHDUMP ZANTHC
"""

import base64
import os
import random
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import films  # noqa: E402
import page_support  # noqa: E402
import web_support  # noqa: E402

page_support.configure(sys.argv)

# grab(): [currentFrame, canvas RGB in base64] of what the page shows now.
GRAB = '''
const c = document.getElementById('screen');
const grab = () => {
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return [zanthPlayer.currentFrame, btoa(s)];
};
'''

# Runs a[0], a list of [action, frame]: 'seek' awaits zanthPlayer.seek(frame),
# 'back' and 'forward' click the buttons and wait until the frame is shown.
# Returns grab() after each.
ACTIONS = GRAB + '''
const out = [];
for (const [action, frame] of a[0]) {
  if (action === 'seek') {
    await zanthPlayer.seek(frame);
  } else {
    document.getElementById(action).click();
    while (zanthPlayer.working) await new Promise((r) => requestAnimationFrame(r));
  }
  out.push(grab());
}
return out;
'''


class ExactSeeks(page_support.PageTest):
    make_films = staticmethod(films.make_seek_films)

    def run_actions(self, actions):
        r = self.run_async(ACTIONS, actions)
        self.assertIsInstance(r, list, r)
        return [(frame, base64.b64decode(rgb)) for frame, rgb in r]

    def assert_in_order(self, name, shown, wanted, what):
        frames = self.frames_in_order(name)
        for i, ((frame, rgb), want) in enumerate(zip(shown, wanted)):
            self.assertEqual(frame, want, '%s: step %d of %s' % (name, i, what))
            self.assertTrue(rgb == frames[frame][2],
                            '%s: frame %d (step %d of %s) differs from in-order decoding' % (name, frame, i, what))

    def test_the_films_have_what_the_seeks_must_get_right(self):
        # Frames that a seek onto whatever the picture holds gets wrong (as
        # zthdump --seeks does it), a palette that differs from frame to
        # frame, a doubled picture: else the seeks below would prove less.
        for name in ('still', 'keys', 'ydouble', 'palettes'):
            with self.subTest(film=name), tempfile.TemporaryDirectory() as out:
                web_support.native_dump(page_support.ARGS['zthdump'], self.films[name], out, '--seeks', '13')
                _, _, rgb = web_support.read_palette_png(os.path.join(out, 'frame_00001.png'))
                self.assertFalse(rgb == self.frames_in_order(name)[12][2])
        with tempfile.TemporaryDirectory() as out:
            web_support.native_dump(page_support.ARGS['zthdump'], self.films['palettes'], out)
            palettes = {web_support.read_png_palette(os.path.join(out, p))
                        for p in os.listdir(out) if p.endswith('.png')}
        self.assertEqual(len(palettes), 30)
        with open(self.films['ydouble'], 'rb') as f:
            _, stored, _, _, flags = struct.unpack_from('<5I', f.read(24), 4)
        self.assertEqual(flags & 4, 4)
        self.assertEqual(self.frames_in_order('ydouble')[0][1], 2 * stored)

    def test_random_seeks_over_every_frame_equal_in_order_decoding(self):
        for name in ('play', 'still', 'palettes', 'keys', 'ydouble'):
            with self.subTest(film=name):
                self.load(name)
                count = self.script('return zanthPlayer.frameCount')
                self.assertEqual(count, len(self.frames_in_order(name)))
                rng = random.Random(name)
                # First while the index pass has hardly begun, each seek that
                # would decode frames running the pass in slices; then once
                # the pass has covered the film.
                self.script('zanthPlayer.workingAfterMs = 0')
                order = list(range(count))
                rng.shuffle(order)
                self.assert_in_order(name, self.run_actions([['seek', f] for f in order]), order, 'seeks')
                self.script('zanthPlayer.workingAfterMs = 300')
                self.wait_for('zanthPlayer.indexComplete', 30)
                rng.shuffle(order)
                self.assert_in_order(name, self.run_actions([['seek', f] for f in order]), order, 'seeks')

    def test_steps_back_and_forward_equal_in_order_decoding(self):
        for name in ('still', 'palettes', 'keys'):
            with self.subTest(film=name):
                self.load(name)
                last = self.script('return zanthPlayer.frameCount') - 1
                actions, wanted = [], []
                for start in (last, 17, 3):
                    actions.append(['seek', start])
                    wanted.append(start)
                    for action in ['back'] * 5 + ['forward'] * 7:
                        frame = wanted[-1] + (1 if action == 'forward' else -1)
                        actions.append([action, None])
                        wanted.append(max(0, min(last, frame)))
                self.assert_in_order(name, self.run_actions(actions), wanted, 'steps')

    def test_playing_shows_in_order_frames_also_after_a_seek(self):
        # Samples of what the page shows while it plays, with a second on (▶)
        # and a second back (◀) on the way: every picture is the frame that
        # in-order decoding gives.
        for name in ('play', 'still'):
            with self.subTest(film=name):
                self.check_playback(name)

    def check_playback(self, name):
        self.load(name)
        r = self.run_async(GRAB + '''
            const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
            await zanthPlayer.play();
            const out = [];
            for (let i = 0; i < 30 && zanthPlayer.playing; i++) {
              if (i === 8) document.getElementById('forward').click();
              if (i === 16) document.getElementById('back').click();
              await sleep(70);
              out.push(grab());
            }
            zanthPlayer.pause();
            return out;''')
        self.assertIsInstance(r, list, r)
        shown = [(frame, base64.b64decode(rgb)) for frame, rgb in r]
        self.assertGreater(len({frame for frame, _ in shown}), 10, 'the film played')
        self.assert_in_order(name, shown, [frame for frame, _ in shown], 'playback')

    def test_dragging_the_seek_bar_ends_on_the_frame_let_go(self):
        # Input events faster than the seeks (each one sliced here): the page
        # ends on the last position, exactly, and the bar stays there.
        for name in ('still', 'palettes'):
            with self.subTest(film=name):
                self.load(name)
                r = self.run_async('''
                    zanthPlayer.workingAfterMs = 0;
                    const bar = document.getElementById('seek');
                    for (const v of [3, 9, 27, 14, 22, 25]) {
                      bar.value = String(v);
                      bar.dispatchEvent(new Event('input'));
                      await new Promise((r) => setTimeout(r, 0));
                    }
                    while (zanthPlayer.working || zanthPlayer.currentFrame !== 25) {
                      await new Promise((r) => requestAnimationFrame(r));
                    }
                    zanthPlayer.workingAfterMs = 300;
                    await new Promise((r) => setTimeout(r, 50));
                    return [zanthPlayer.currentFrame, bar.value];''')
                self.assertEqual(r, [25, '25'])
                self.assertTrue(self.canvas_rgb()[2] == self.frames_in_order(name)[25][2])
        self.assertEqual(self.uncaught_errors(), [])

    def test_a_long_seek_shows_that_it_works_and_the_position_gives_the_time(self):
        self.load('play')
        # Any seek that decodes frames counts as long here.
        r = self.run_async('''
            zanthPlayer.workingAfterMs = 0;
            const stage = document.getElementById('stage');
            const sign = document.getElementById('working');
            let seen = false;
            const watch = new MutationObserver(() => {
              if (stage.classList.contains('working') && getComputedStyle(sign).display !== 'none') seen = true;
            });
            watch.observe(stage, { attributes: true });
            const frame = await zanthPlayer.seek(59);
            watch.disconnect();
            zanthPlayer.workingAfterMs = 300;
            return [seen, frame, zanthPlayer.working, getComputedStyle(sign).display];''')
        self.assertEqual(r, [True, 59, False, 'none'])
        self.assertTrue(self.canvas_rgb()[2] == self.frames_in_order('play')[59][2])
        # 15 frames a second: frame 30 starts at 2 s of a 4-second film.
        self.run_async('return await zanthPlayer.seek(30);')
        self.assertEqual(self.script('return document.getElementById("position").textContent'),
                         '0:02.00 / 0:04.00  frame 30 / 60')
        self.assertEqual(self.uncaught_errors(), [])


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
