"""Films for the web tests, made by ZanthC from pictures and sound drawn here.

make_films(zanthc, folder) writes one film per sound level of ZanthC
(/L-1 no sound, /L0 lossless DPCM, /L1../L9 transform-coded) with 8- and
16-bit, mono and stereo tracks at several rates, a film coded every other
line, and a longer film for timed playback; returns {name: path}.
make_seek_films(zanthc, folder) writes the films the seek tests go through.
"""

import math
import os
import random
import struct
import subprocess
import wave


def write_bmp(path, width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) -> (r, g, b)."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def write_bmp8(path, width, height, palette, index):
    """An 8-bit bottom-up BMP; palette: 256 (r, g, b); index(x, y) -> 0..255."""
    row = (width + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytes(index(x, y) for x in range(width))
        data += line + bytes(row - len(line))
    colours = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 54 + len(colours)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    with open(path, 'wb') as f:
        f.write(header + info + colours + data)


def write_wav(path, rate, bits, channels, seconds, kind, seed):
    rng = random.Random(seed)
    frames = int(rate * seconds)
    out = bytearray()
    phase = [0.0, 0.0]
    for i in range(frames):
        t = i / rate
        for c in range(channels):
            if kind == 'music':
                f = 220 * (1 + c) * (1.5 if int(t * 4) % 2 else 1.0)
                phase[c] += 2 * math.pi * f / rate
                v = 0.45 * math.sin(phase[c]) + 0.2 * math.sin(3 * phase[c] + c) + 0.05 * (rng.random() - 0.5)
            else:  # noise bursts and clicks
                v = (rng.random() - 0.5) * (0.9 if int(t * 8) % 3 == 0 else 0.2)
            if bits == 16:
                out += struct.pack('<h', max(-32768, min(32767, int(v * 32767))))
            else:
                out.append(max(0, min(255, 128 + int(v * 127))))
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(bytes(out))


def draw_frames(folder, prefix, count, width, height):
    for n in range(count):
        def pixel(x, y, n=n):
            # A moving ball over a scrolling gradient, with a few hard edges.
            dx, dy = x - (8 + n * 3) % width, y - height / 2 - 10 * math.sin(n / 3)
            if dx * dx + dy * dy < 64:
                return (250, 220, 40)
            if (x // 8 + y // 8 + n) % 7 == 0:
                return (20, 30, 200)
            return ((x * 4 + n * 5) % 256, (y * 5) % 256, (x + y + n * 9) % 256)
        write_bmp(os.path.join(folder, '%s%03d.bmp' % (prefix, n + 1)), width, height, pixel)


def draw_still_frames(folder, prefix, count, width, height):
    """A still textured background with a ball and a box moving over it: most
    blocks of a frame stay as they were, so a frame codes only what moved."""
    for n in range(count):
        def pixel(x, y, n=n):
            dx, dy = x - (6 + n * 5) % width, y - height / 3 - 8 * math.sin(n / 4)
            if dx * dx + dy * dy < 50:
                return (250, 220, 40)
            if abs(x - (width - 10 - n * 3) % width) < 6 and abs(y - 2 * height // 3) < 5:
                return (30, 200, 90)
            return ((x * 16) % 256, (y * 12) % 256, ((x // 4 + y // 4) * 40) % 256)
        write_bmp(os.path.join(folder, '%s%03d.bmp' % (prefix, n + 1)), width, height, pixel)


def draw_palette_frames(folder, prefix, count, width, height):
    """8-bit frames whose palettes change from frame to frame: the lower half
    of the palette cycles its colours, the upper half stays."""
    for n in range(count):
        palette = [((i * 2 + n * 23) % 256, (i * 5 + n * 11) % 256, (255 - i * 2 - n * 7) % 256) for i in range(128)]
        palette += [(i, 255 - i, (i * 3) % 256) for i in range(128, 256)]

        def index(x, y, n=n):
            if (x - (n * 2) % width) ** 2 + (y - height // 2) ** 2 < 49:
                return 200
            return (x + y * 2 + n) % 128 if (x // 8 + y // 8) % 2 else 128 + (x * 3 + y) % 128
        write_bmp8(os.path.join(folder, '%s%03d.bmp' % (prefix, n + 1)), width, height, palette, index)


# (name, level, rate, bits, channels, sound kind)
LEVEL_FILMS = [
    ('level_none', -1, 11025, 16, 1, 'music'),
    ('level_0', 0, 11025, 16, 1, 'music'),
    ('level_0_8bit_stereo', 0, 22050, 8, 2, 'noise'),
    ('level_1', 1, 22050, 16, 2, 'music'),
    ('level_2', 2, 11025, 16, 1, 'noise'),
    ('level_3', 3, 22050, 16, 1, 'music'),
    ('level_4', 4, 11025, 16, 2, 'noise'),
    ('level_5', 5, 22050, 16, 1, 'noise'),
    ('level_6', 6, 44100, 16, 2, 'music'),
    ('level_7', 7, 11025, 16, 1, 'music'),
    ('level_8', 8, 22050, 16, 2, 'noise'),
    ('level_9', 9, 11025, 16, 1, 'music'),
]


def run_zanthc(zanthc, folder, args):
    r = subprocess.run([zanthc] + args + ['/O'], cwd=folder, capture_output=True, text=True, timeout=300,
                       env=dict(os.environ, ZANTH_HEADLESS='1'))
    if r.returncode != 0:
        raise RuntimeError('ZanthC %s failed: %s%s' % (' '.join(args), r.stdout, r.stderr))


def make_films(zanthc, folder):
    os.makedirs(folder, exist_ok=True)
    films = {}
    draw_frames(folder, 'f', 12, 64, 48)
    for i, (name, level, rate, bits, channels, kind) in enumerate(LEVEL_FILMS):
        wav = name + '.wav'
        write_wav(os.path.join(folder, wav), rate, bits, channels, 1.2, kind, i)
        with open(os.path.join(folder, name + '.lst'), 'w') as f:
            f.write('f???.bmp*1-12\n%s\n' % wav)
        run_zanthc(zanthc, folder, [name + '.lst', name, '/L%d' % level, '/F10'])
        films[name] = os.path.join(folder, name + '.zth')
    # Coded every other line, shown with the lines doubled.
    with open(os.path.join(folder, 'ydouble.lst'), 'w') as f:
        f.write('f???.bmp*1-12\n')
    run_zanthc(zanthc, folder, ['ydouble.lst', 'ydouble', '/Z2', '/F10'])
    films['ydouble'] = os.path.join(folder, 'ydouble.zth')
    films['play'] = make_play_film(zanthc, folder)
    return films


def make_play_film(zanthc, folder):
    """A longer film for timed playback: 15 frames a second, 4 seconds, with
    a ring frame, sound 16-bit mono; returns its path."""
    os.makedirs(folder, exist_ok=True)
    draw_frames(folder, 'p', 60, 80, 60)
    write_wav(os.path.join(folder, 'play.wav'), 22050, 16, 1, 4.2, 'music', 7)
    with open(os.path.join(folder, 'play.lst'), 'w') as f:
        f.write('p???.bmp*1-60\nplay.wav\n')
    run_zanthc(zanthc, folder, ['play.lst', 'play', '/L4', '/F15', '/G'])
    return os.path.join(folder, 'play.zth')


def make_seek_films(zanthc, folder):
    """Films for exact seeking, {name: path}: 'play' (above: sound, a ring
    frame), 'still' (a still background: frames code only what moved, 15
    frames a second), 'palettes' (a palette change in every frame), 'keys'
    ('still' with a key frame every 5 frames, /J5), 'ydouble' ('still' coded
    every other line, shown doubled)."""
    films = {'play': make_play_film(zanthc, folder)}
    draw_still_frames(folder, 's', 48, 80, 60)
    draw_palette_frames(folder, 'c', 30, 64, 48)
    for name, frames, options in (('still', 's???.bmp*1-48', ['/F15']),
                                  ('palettes', 'c???.bmp*1-30', ['/F10']),
                                  ('keys', 's???.bmp*1-40', ['/F10', '/J5']),
                                  ('ydouble', 's???.bmp*1-24', ['/Z2', '/F10'])):
        with open(os.path.join(folder, name + '.lst'), 'w') as f:
            f.write(frames + '\n')
        run_zanthc(zanthc, folder, [name + '.lst', name] + options)
        films[name] = os.path.join(folder, name + '.zth')
    return films


def track_descriptors(path):
    with open(path, 'rb') as f:
        header = f.read(104)
    return [d for d in struct.unpack_from('<7I', header, 72)]
