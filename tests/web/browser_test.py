"""The player page in headless Chromium (selenium): playback advances at the
film's rate, the keys step, pause and loop, films open by address and by the
file picker, and an OfflineAudioContext fed through the page's AudioWorklet
receives exactly the samples of the decoded track. (Seeks: page_seek_test.py;
failed opens and damaged films: page_open_test.py.)

usage: browser_test.py SOURCE_DIR WEB_DIR ZTHDUMP ZANTHC
"""

import base64
import os
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import films  # noqa: E402
import page_support  # noqa: E402
import web_support  # noqa: E402

ARGS = page_support.configure(sys.argv)


class PlayerPage(page_support.PageTest):
    make_films = staticmethod(films.make_films)

    def test_playing_advances_at_the_films_rate(self):
        self.load('play')
        rate = self.driver.execute_script('return zanthPlayer.frameRate')
        self.assertAlmostEqual(rate, 15.0, delta=0.01)
        count = self.driver.execute_script('return zanthPlayer.frameCount')
        self.assertEqual(count, 60)
        # Measured from the first change of frame: what comes before it is the
        # sound device starting, not the rate.
        before = self.run_async(
            'await zanthPlayer.play();'
            'const start = zanthPlayer.currentFrame;'
            'while (zanthPlayer.currentFrame === start) await new Promise((r) => requestAnimationFrame(r));'
            'return [zanthPlayer.currentFrame, performance.now(), zanthPlayer.soundOpen];')
        time.sleep(2.0)
        after = self.driver.execute_script('return [zanthPlayer.currentFrame, performance.now(), zanthPlayer.playing]')
        self.driver.execute_script('zanthPlayer.pause()')
        self.assertTrue(before[2], 'the film plays with sound (timed by the audio clock)')
        self.assertTrue(after[2])
        expected = (after[1] - before[1]) / 1000.0 * rate
        advanced = after[0] - before[0]
        self.assertLessEqual(abs(advanced - expected), 2.0,
                             'advanced %d frames in %.0f ms, expected %.1f' % (advanced, after[1] - before[1], expected))
        # Paused, it stays.
        held = self.driver.execute_script('return zanthPlayer.currentFrame')
        time.sleep(0.3)
        self.assertEqual(self.driver.execute_script('return zanthPlayer.currentFrame'), held)

        # The picture follows the audio clock: while the audio context is
        # suspended the film holds (at most the frame already due goes on),
        # and it goes on when the context runs again.
        self.run_async('await zanthPlayer.seek(0); await zanthPlayer.play();'
                       'await new Promise((r) => setTimeout(r, 400));'
                       'await zanthPlayer.audioContext.suspend();')
        held = self.driver.execute_script('return zanthPlayer.currentFrame')
        time.sleep(0.8)
        self.assertLessEqual(self.driver.execute_script('return zanthPlayer.currentFrame') - held, 1)
        self.assertTrue(self.driver.execute_script('return zanthPlayer.playing'))
        self.run_async('await zanthPlayer.audioContext.resume();')
        time.sleep(0.8)
        self.assertGreaterEqual(self.driver.execute_script('return zanthPlayer.currentFrame') - held, 6)
        self.driver.execute_script('zanthPlayer.pause()')

        # Pausing and playing again, more than once, keeps the pace.
        self.run_async('await zanthPlayer.seek(5);')
        for round in range(3):
            start = self.run_async('await zanthPlayer.play();'
                                   'return [zanthPlayer.currentFrame, performance.now()];')
            time.sleep(1.0)
            end = self.driver.execute_script('zanthPlayer.pause();'
                                             'return [zanthPlayer.currentFrame, performance.now()];')
            expected = (end[1] - start[1]) / 1000.0 * rate
            self.assertLessEqual(abs(end[0] - start[0] - expected), 2.0,
                                 'round %d: %d frames, expected %.1f' % (round, end[0] - start[0], expected))

    def test_a_film_without_sound_keeps_its_rate_by_the_clock(self):
        self.load('level_none')
        self.assertAlmostEqual(self.driver.execute_script('return zanthPlayer.frameRate'), 10.0, delta=0.01)
        start = self.run_async('await zanthPlayer.play();'
                               'return [zanthPlayer.currentFrame, performance.now(), zanthPlayer.soundOpen];')
        self.assertFalse(start[2])
        time.sleep(0.8)
        end = self.driver.execute_script('zanthPlayer.pause(); return [zanthPlayer.currentFrame, performance.now()];')
        expected = (end[1] - start[1]) / 1000.0 * 10.0
        self.assertLessEqual(abs(end[0] - start[0] - expected), 2.0,
                             '%d frames, expected %.1f' % (end[0] - start[0], expected))

    def test_keys_step_pause_and_loop_through_the_ring_frame(self):
        from selenium.webdriver.common.keys import Keys
        self.load('play')
        state = 'return [zanthPlayer.currentFrame, zanthPlayer.playing, zanthPlayer.loop]'
        self.press(Keys.ARROW_RIGHT)
        self.press(Keys.ARROW_RIGHT)
        self.assertEqual(self.driver.execute_script(state), [2, False, False])
        self.press(Keys.ARROW_LEFT)
        self.assertEqual(self.driver.execute_script(state), [1, False, False])
        self.press('l')
        self.assertEqual(self.driver.execute_script(state), [1, False, True])
        self.assertTrue(self.driver.execute_script('return document.getElementById("loop").checked'))
        # Looping: from near the end, playback goes on through the ring frame
        # to the start instead of stopping.
        self.run_async('return await zanthPlayer.seek(56);')
        self.press(' ')
        self.wait_for('zanthPlayer.playing')
        self.wait_for('zanthPlayer.currentFrame < 20')
        self.assertTrue(self.driver.execute_script('return zanthPlayer.playing'))
        self.press(' ')
        self.wait_for('!zanthPlayer.playing')
        # Without looping, playback stops on the last frame.
        self.press('l')
        self.run_async('return await zanthPlayer.seek(55);')
        self.driver.execute_script('zanthPlayer.play()')
        self.wait_for('!zanthPlayer.playing', 10)
        self.assertEqual(self.driver.execute_script('return zanthPlayer.currentFrame'), 59)

    def test_opening_by_address_and_by_file_picker(self):
        from selenium.webdriver.common.by import By
        driver = page_support.start_browser()
        try:
            driver.get(self.base + 'index.html?src=films/level_4.zth')
            for _ in range(200):
                if driver.execute_script('return !!window.zanthPlayer && zanthPlayer.frameCount'):
                    break
                time.sleep(0.1)
            self.assertEqual(driver.execute_script('return zanthPlayer.frameCount'), 12)
            info = driver.find_element(By.ID, 'info').text
            self.assertIn('Width: 64', info)
            self.assertIn('Frames: 12', info)
            self.assertIn('Track 1: 11025 KHz, 16 bit, Stereo sound data (Quor Audio).', info)
            # The file picker.
            driver.find_element(By.ID, 'file').send_keys(self.films['ydouble'])
            for _ in range(100):
                if 'ydouble.zth' in driver.find_element(By.ID, 'info').text:
                    break
                time.sleep(0.1)
            info = driver.find_element(By.ID, 'info').text
            self.assertIn('Information on ydouble.zth:', info)
            self.assertIn('Y-doubled: Yes', info)
            # A file that is not a film is refused with a message.
            bad = os.path.join(self.scratch.name, 'not_a_film.zth')
            with open(bad, 'wb') as f:
                f.write(b'RIFF' + bytes(200))
            driver.find_element(By.ID, 'file').send_keys(bad)
            for _ in range(100):
                if driver.find_element(By.ID, 'status').text:
                    break
                time.sleep(0.1)
            self.assertEqual(driver.find_element(By.ID, 'status').text,
                             'Cannot open not_a_film.zth: not a Zanther file.')
        finally:
            driver.quit()

    def test_offline_audio_context_receives_the_decoded_track(self):
        for name in ('level_0', 'level_0_8bit_stereo', 'level_6', 'play'):
            with self.subTest(film=name), tempfile.TemporaryDirectory() as out:
                web_support.native_dump(ARGS['zthdump'], self.films[name], out)
                channels, bits, rate, pcm = web_support.wav_data(os.path.join(out, 'track_0.wav'))
                self.load(name)
                r = self.run_async(
                    'const [l, r] = await zanthPlayer.renderTrackOffline(0);'
                    'const pack = (x) => { const b = new Uint8Array(x.buffer); let s = "";'
                    '  for (let i = 0; i < b.length; i++) s += String.fromCharCode(b[i]); return btoa(s); };'
                    'return [pack(l), pack(r)];')
                self.assertIsInstance(r, list, r)
                left, right = (base64.b64decode(x) for x in r)
                left = struct.unpack('<%df' % (len(left) // 4), left)
                right = struct.unpack('<%df' % (len(right) // 4), right)
                if bits == 16:
                    values = [v / 32768 for v in struct.unpack('<%dh' % (len(pcm) // 2), pcm)]
                else:
                    values = [(v - 128) / 128 for v in pcm]
                want_l = values[0::channels]
                want_r = values[1::channels] if channels == 2 else want_l
                self.assertGreater(len(want_l), rate // 2)
                self.assertEqual(len(left), len(want_l))
                self.assertTrue(list(left) == want_l, 'left channel differs')
                self.assertTrue(list(right) == want_r, 'right channel differs')


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
