"""The WebAssembly decoder under node against the native decoder: every frame
(indices and palette) and every byte of every sound track of the fuzz corpus
films and of ZanthC films of every sound level must be identical, also with
the index pass running between the frames as the page runs it.

usage: wasm_decoder_test.py SOURCE_DIR WEB_DIR ZTHDUMP ZANTHC
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import films  # noqa: E402
import web_support  # noqa: E402

SOURCE, WEB, ZTHDUMP, ZANTHC = (os.path.abspath(a) for a in sys.argv[1:5])


def wasm_md5_lines(film, *options):
    env = dict(os.environ, NODE_PATH='/usr/share/nodejs')
    r = subprocess.run(['node', '--no-experimental-fetch', os.path.join(web_support.HERE, 'wasm_dump.js'),
                        os.path.join(WEB, 'zanth.js'), film] + list(options),
                       capture_output=True, text=True, timeout=300, env=env)
    if r.returncode != 0:
        raise RuntimeError('wasm_dump %s failed: %s' % (film, r.stderr))
    return r.stdout.splitlines()


class WasmDecoderMatchesNative(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.films = films.make_films(ZANTHC, cls.scratch.name)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def check(self, film):
        native = web_support.native_md5_lines(ZTHDUMP, film)
        wasm = wasm_md5_lines(film)
        self.assertTrue(any(l.endswith('frame_00000') for l in native), native)
        self.assertEqual(wasm, native)
        return native

    def test_the_index_pass_beside_playback_changes_nothing(self):
        # The page runs slices of the pass between the frames it plays.
        for name in ('level_0', 'level_6', 'ydouble', 'play'):
            with self.subTest(film=name):
                film = self.films[name]
                self.assertEqual(wasm_md5_lines(film, '--index'), web_support.native_md5_lines(ZTHDUMP, film))

    def test_fuzz_corpus_films(self):
        corpus = web_support.corpus_films(SOURCE)
        self.assertGreater(len(corpus), 0)
        tracks = 0
        for film in corpus:
            with self.subTest(film=os.path.basename(film)):
                tracks += sum(l.split()[1].startswith('track_') for l in self.check(film))
        self.assertGreater(tracks, 0, 'the corpus films carry sound')

    def test_zanthc_films_of_every_sound_level(self):
        kinds = set()
        for name, path in sorted(self.films.items()):
            with self.subTest(film=name):
                lines = self.check(path)
                tracks = [l for l in lines if ' track_' in l]
                self.assertEqual(len(tracks), 0 if name in ('level_none', 'ydouble') else 1, lines)
                for d in films.track_descriptors(path):
                    if d:
                        kinds.add('cosine' if d & (1 << 26) else 'Fourier' if d & (1 << 27) else 'DPCM')
        # Both transform variants and the DPCM coder went through the wasm decoder.
        self.assertEqual(kinds, {'DPCM', 'Fourier', 'cosine'})


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
