"""What the web tests share: the native zthdump's view of a film (frame md5s,
frames as RGB, the sound tracks' PCM) and the films."""

import hashlib
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def wav_data(path):
    """(channels, bits, rate, PCM bytes) of a WAV file."""
    with open(path, 'rb') as f:
        b = f.read()
    i, fmt, data = 12, None, None
    while i + 8 <= len(b):
        cid, n = b[i:i + 4], struct.unpack_from('<I', b, i + 4)[0]
        if cid == b'fmt ':
            _, channels, rate, _, _, bits = struct.unpack_from('<HHIIHH', b, i + 8)
            fmt = (channels, bits, rate)
        elif cid == b'data':
            data = b[i + 8:i + 8 + n]
        i += 8 + n + (n & 1)
    return fmt + (data,)


def read_palette_png(path):
    """(width, height, RGB bytes) of an 8-bit palette PNG as zthdump writes them."""
    with open(path, 'rb') as f:
        b = f.read()
    assert b[:8] == b'\x89PNG\r\n\x1a\n', path
    i, idat, palette = 8, b'', None
    while i < len(b):
        n, kind = struct.unpack_from('>I4s', b, i)
        body = b[i + 8:i + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack_from('>IIBB', body)
            assert depth == 8 and colour == 3, 'not an 8-bit palette PNG'
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
        i += 12 + n
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(w)
    for y in range(h):
        line = raw[y * (w + 1):(y + 1) * (w + 1)]
        f, cur = line[0], bytearray(line[1:])
        for x in range(w):
            a = cur[x - 1] if x else 0
            c = prev[x - 1] if x else 0
            up = prev[x]
            if f == 1:
                cur[x] = (cur[x] + a) & 255
            elif f == 2:
                cur[x] = (cur[x] + up) & 255
            elif f == 3:
                cur[x] = (cur[x] + (a + up) // 2) & 255
            elif f == 4:
                p = a + up - c
                pa, pb, pc = abs(p - a), abs(p - up), abs(p - c)
                cur[x] = (cur[x] + (a if pa <= pb and pa <= pc else up if pb <= pc else c)) & 255
        rows.append(cur)
        prev = cur
    rgb = bytearray()
    for row in rows:
        for v in row:
            rgb += palette[3 * v:3 * v + 3]
    return w, h, bytes(rgb)


def read_png_palette(path):
    """The PLTE chunk (RGB triples) of a PNG file."""
    with open(path, 'rb') as f:
        b = f.read()
    i = 8
    while i < len(b):
        n, kind = struct.unpack_from('>I4s', b, i)
        if kind == b'PLTE':
            return b[i + 8:i + 8 + n]
        i += 12 + n
    return None


def native_dump(zthdump, film, out, *extra):
    """Runs zthdump FILM OUT [extra...]; returns its standard output."""
    r = subprocess.run([zthdump, film, out] + list(extra), capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        raise RuntimeError('zthdump %s failed: %s' % (film, r.stderr))
    return r.stdout


def native_md5_lines(zthdump, film):
    """zthdump --md5's lines, then '<md5>  track_<i>' for each track's PCM."""
    with tempfile.TemporaryDirectory() as out:
        lines = native_dump(zthdump, film, out, '--md5').splitlines()
        for i in range(7):
            path = os.path.join(out, 'track_%d.wav' % i)
            if os.path.exists(path):
                lines.append('%s  track_%d' % (hashlib.md5(wav_data(path)[3]).hexdigest(), i))
    return lines


def corpus_films(root):
    folder = os.path.join(root, 'fuzz', 'decoder', 'corpus')
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith('.zth'))
