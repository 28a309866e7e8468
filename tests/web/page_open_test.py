"""Opening films that fail or are damaged, in the player page (headless
Chromium): a download that fails (404), a file that is not a Zanther file and
one damaged beyond use each clear the film shown before (picture, panel,
buttons) and say which case it is; no control then throws or leaves a
promise rejected unhandled. A film cut short plays the frames that were saved,
exactly, with a warning in the panel, its seek bar covering those frames.

usage: page_open_test.py SOURCE_DIR WEB_DIR ZTHDUMP ZANTHC
"""

import os
import random
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import films  # noqa: E402
import page_support  # noqa: E402

page_support.configure(sys.argv)

CUTS = (0.3, 0.6, 0.9)
BROKEN = 40  # the frame whose record is broken


def make_open_films(zanthc, folder):
    """The 'play' film, files that are no films, and 'play' cut short."""
    play = films.make_play_film(zanthc, folder)
    with open(play, 'rb') as f:
        data = f.read()
    made = {'play': play}

    def write(name, data):
        made[name] = os.path.join(folder, name + '.zth')
        with open(made[name], 'wb') as f:
            f.write(data)
    write('garbage', b'RIFF' + random.Random(3).randbytes(3000))
    write('empty', b'')
    write('header_cut', data[:60])
    for cut in CUTS:
        write('cut%d' % (cut * 100), data[:int(len(data) * cut)])
    write('broken%d' % BROKEN, break_record(data, BROKEN))
    return made


def record_layout(data):
    """(frame count, [(offset, size, type byte) of each frame record]), by
    the header and the tables."""
    frames, flags = struct.unpack_from('<I4xI', data, 12)
    tree = struct.unpack_from('<I', data, 52)[0]
    records = frames + (flags & 1)
    layout, at = [], 104 + 5 * records + tree
    for k in range(records):
        size = struct.unpack_from('<I', data, 104 + 4 * k)[0] & ~3
        layout.append((at, size, data[104 + 4 * records + k]))
        at += size
    return frames, layout


def break_record(data, k):
    """The film with frame k's first sound chunk claiming more bytes than its
    record holds: a frame that only decoding it finds damaged."""
    start, _, kind = record_layout(data)[1][k]
    assert kind & 2, 'frame %d has a sound chunk' % k
    at = start + (4 * data[start] if kind & 1 else 0)
    return data[:at] + struct.pack('<I', 0x7ffffff0) + data[at + 4:]


def complete_frames(path):
    """How many frames from the first have their whole record in the file,
    by the file's header and size table."""
    with open(path, 'rb') as f:
        data = f.read()
    frames, layout = record_layout(data)
    return next((k for k in range(frames) if layout[k][0] + layout[k][1] > len(data)), frames)


# What the page shows: the status line, the panel, the controls.
PAGE_STATE = '''
const $ = (id) => document.getElementById(id);
const c = $('screen');
const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
return {
  status: $('status').textContent,
  info: $('info').textContent,
  warning: $('warning').hidden ? null : $('warning').textContent,
  position: $('position').textContent,
  disabled: ['play', 'back', 'forward', 'seek'].map((id) => $(id).disabled),
  seekBar: [$('seek').max, $('seek').value],
  blank: pixels.every((v) => v === 0),
  hint: getComputedStyle($('hint')).display !== 'none',
  frameCount: zanthPlayer.frameCount,
};
'''


class FailedAndDamagedOpens(page_support.PageTest):
    make_films = staticmethod(make_open_films)

    def state(self):
        return self.script(PAGE_STATE)

    def test_a_failed_open_clears_the_film_and_says_why(self):
        from selenium.webdriver.common.keys import Keys
        self.uncaught_errors()
        cases = [
            ('missing', 'the file could not be fetched (404 File not found)'),
            ('garbage', 'not a Zanther file'),
            ('empty', 'not a Zanther file'),
            ('header_cut', 'the file is damaged: no frame of it can be played'),
        ]
        for name, reason in cases:
            with self.subTest(file=name):
                self.load('play')
                self.run_async('await zanthPlayer.seek(20);')
                before = self.state()
                self.assertFalse(before['blank'])
                self.assertEqual(before['disabled'], [False] * 4)
                r = self.run_async('return await zanthPlayer.load(a[0]);', 'films/%s.zth' % name)
                self.assertEqual(r, {'error': reason})
                self.assertEqual(self.state(), {
                    'status': 'Cannot open %s.zth: %s.' % (name, reason), 'info': '', 'warning': None,
                    'position': '', 'disabled': [True] * 4, 'seekBar': ['0', '0'], 'blank': True, 'hint': True,
                    'frameCount': 0})
                # Every control, the disabled ones too (as a script may).
                for key in (' ', Keys.ARROW_LEFT, Keys.ARROW_RIGHT, 'l', 'l'):
                    self.press(key)
                r = self.run_async('''
                    const seek = document.getElementById('seek');
                    seek.value = '5';
                    seek.dispatchEvent(new Event('input'));
                    for (const id of ['play', 'back', 'forward']) {
                      document.getElementById(id).dispatchEvent(new MouseEvent('click'));
                    }
                    document.getElementById('screen').click();
                    await zanthPlayer.play();
                    zanthPlayer.pause();
                    const refused = await zanthPlayer.seek(3).then(() => 'shown', (e) => e.message);
                    await new Promise((r) => setTimeout(r, 200));
                    return [refused, zanthPlayer.playing, zanthPlayer.frameCount];''')
                self.assertEqual(r, ['no film', False, 0])
                self.assertEqual(self.state()['blank'], True)
                self.assertEqual(self.uncaught_errors(), [])

    def test_a_cut_film_plays_what_was_saved_with_a_warning(self):
        whole = self.frames_in_order('play')
        for cut in CUTS:
            name = 'cut%d' % (cut * 100)
            with self.subTest(film=name):
                playable = complete_frames(self.films[name])
                self.assertTrue(0 < playable < 60)
                self.load(name)
                damage = self.script('return zanthPlayer.damage()')
                self.assertEqual(damage['playableFrames'], playable)
                self.assertEqual(damage['framesInFile'], 60)
                self.assertTrue(damage['reason'])
                state = self.state()
                self.assertEqual(state['warning'], 'Damaged Zanther file: %s. %d of 60 frames can be played.'
                                 % (damage['reason'], playable))
                self.assertEqual(state['status'], '')
                self.assertIn('Frames: %d\n' % playable, state['info'])
                self.assertEqual((state['frameCount'], state['seekBar'][0]), (playable, str(playable - 1)))
                # Every saved frame, in a random order, is the whole film's.
                order = list(range(playable))
                random.Random(name).shuffle(order)
                for frame in order:
                    self.assertEqual(self.run_async('return await zanthPlayer.seek(a[0]);', frame), frame)
                    self.assertTrue(self.canvas_rgb()[2] == whole[frame][2], '%s: frame %d' % (name, frame))
                # Played to its end, it stops on the last saved frame.
                self.run_async('await zanthPlayer.seek(a[0]); await zanthPlayer.play();', max(0, playable - 4))
                self.wait_for('!zanthPlayer.playing', 10)
                self.assertEqual(self.script('return zanthPlayer.currentFrame'), playable - 1)
                self.assertTrue(self.canvas_rgb()[2] == whole[playable - 1][2])
        self.assertEqual(self.uncaught_errors(), [])

    def test_damage_found_after_the_open_shrinks_the_film_on_the_page(self):
        # The page opens the film whole; the index pass, in the page's idle
        # time, finds the broken frame, and the seek bar, the panel and the
        # warning follow.
        whole = self.frames_in_order('play')
        self.load('broken%d' % BROKEN)
        self.wait_for('zanthPlayer.indexComplete', 30)
        damage = self.script('return zanthPlayer.damage()')
        self.assertEqual((damage['playableFrames'], damage['firstDamagedFrame']), (BROKEN, BROKEN))
        state = self.state()
        self.assertEqual(state['warning'], 'Damaged Zanther file: %s. %d of 60 frames can be played.'
                         % (damage['reason'], BROKEN))
        self.assertIn('frame %d of 60' % (BROKEN + 1), damage['reason'])
        self.assertIn('Frames: %d\n' % BROKEN, state['info'])
        self.assertEqual((state['frameCount'], state['seekBar'][0]), (BROKEN, str(BROKEN - 1)))
        for frame in (BROKEN - 1, 3, BROKEN + 5):
            shown = self.run_async('return await zanthPlayer.seek(a[0]);', frame)
            self.assertEqual(shown, min(frame, BROKEN - 1))
            self.assertTrue(self.canvas_rgb()[2] == whole[shown][2], 'frame %d' % shown)
        self.assertEqual(self.uncaught_errors(), [])


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
