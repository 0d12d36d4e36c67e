#!/usr/bin/env python3
"""Checks that a screenshot shows a part of a screen in its own colours.

The region is given in the canvas's reference units (1080 x 1920, origin at the
centre, y up), as the scene builders place things; the canvas is fitted into
the picture as the engine fits it into the window. Each colour must cover at
least its share of the region's pixels, within a small tolerance.

usage: check_screenshot.py PNG NAME CX CY W H R,G,B:SHARE [R,G,B:SHARE ...]
"""

import struct
import sys
import zlib

TOLERANCE = 8  # per channel: the renderer's blending and rounding


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    if len(sys.argv) < 8:
        print(__doc__)
        return 2
    path, name = sys.argv[1], sys.argv[2]
    cx, cy, w, h = (float(v) for v in sys.argv[3:7])
    width, height, channels, rows = read_png(path)
    scale = min(width / 1080, height / 1920)
    ox, oy = (width - 1080 * scale) / 2, (height - 1920 * scale) / 2
    x0, x1 = int(ox + (540 + cx - w / 2) * scale), int(ox + (540 + cx + w / 2) * scale)
    y0, y1 = int(oy + (960 - cy - h / 2) * scale), int(oy + (960 - cy + h / 2) * scale)
    pixels = [rows[y][x * channels : x * channels + 3] for y in range(y0, y1) for x in range(x0, x1)]
    failed = False
    for wanted in sys.argv[7:]:
        rgb, share = wanted.split(":")
        want = [int(v) for v in rgb.split(",")]
        near = sum(1 for p in pixels if all(abs(p[i] - want[i]) <= TOLERANCE for i in range(3)))
        got = near / max(1, len(pixels))
        ok = got >= float(share)
        failed |= not ok
        print(f"{'ok' if ok else 'FAIL'}: {name}: rgb({rgb}) covers {got:.0%} (at least {float(share):.0%})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
