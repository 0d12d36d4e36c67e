#!/usr/bin/env python3
"""Paints the game's icon: the notification icon, assets/notifications/icon_0.png,
and the web app's icons (--maskable: the picture fills the square, its content
inside the middle 80 % that a launcher's mask always keeps).

The icon shows what the game is about: two picture cards on the game's blue,
linked by a golden line between two matching pictures. Standard library only;
each pixel is averaged from 4 x 4 samples so the edges are smooth.

Usage: make_icon.py [--out PATH] [--size PIXELS] [--maskable]
"""

import argparse
import math
import os
import struct
import zlib

SKY_TOP = (86, 170, 255)
SKY_BOTTOM = (111, 92, 230)
CARD = (255, 255, 255)
SHADOW = (40, 30, 110)
LINK = (255, 196, 42)
LINK_EDGE = (214, 135, 20)
APPLE = (232, 62, 80)
LEAF = (66, 176, 90)


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def segment(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def over(dst, src, a):
    return tuple(d + (s - d) * a for d, s in zip(dst, src))


def sample(x, y, maskable=False):
    """Colour and coverage of one sample; x and y in 0..1, y downward."""
    if maskable:
        # Background to every edge; the drawing shrunk into the mask's safe circle.
        t = y
        x, y = 0.5 + (x - 0.5) / 0.74, 0.5 + (y - 0.5) / 0.74
    else:
        if rounded_box(x, y, 0.5, 0.5, 0.5, 0.5, 0.22) > 0:
            return (0, 0, 0), 0.0
        t = y
    colour = tuple(a + (b - a) * t for a, b in zip(SKY_TOP, SKY_BOTTOM))
    # Cards, slightly tilted apart, with a soft shadow below each.
    for cx, cy, tilt in ((0.29, 0.47, -0.12), (0.71, 0.55, 0.12)):
        c, s = math.cos(tilt), math.sin(tilt)
        lx = c * (x - cx) + s * (y - cy)
        ly = -s * (x - cx) + c * (y - cy)
        if rounded_box(lx, ly - 0.025, 0, 0, 0.17, 0.21, 0.05) < 0:
            colour = over(colour, SHADOW, 0.35)
        if rounded_box(lx, ly, 0, 0, 0.17, 0.21, 0.05) < 0:
            colour = CARD
            # The matching picture on each card: a red fruit with a leaf.
            if math.hypot(lx, ly + 0.01) < 0.095:
                colour = APPLE
            elif math.hypot((lx - 0.035) / 0.6, ly + 0.125) < 0.04:
                colour = LEAF
    # The link between the two pictures, drawn over both cards.
    ax, ay, bx, by = 0.29, 0.47, 0.71, 0.55
    d = segment(x, y, ax, ay, bx, by)
    if d < 0.045:
        colour = LINK_EDGE
    if d < 0.032:
        colour = LINK
    for px, py in ((ax, ay), (bx, by)):
        r = math.hypot(x - px, y - py)
        if r < 0.06:
            colour = LINK_EDGE
        if r < 0.045:
            colour = LINK
    return colour, 1.0


def paint(size, ss=4, maskable=False):
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            r = g = b = a = 0.0
            for sj in range(ss):
                for si in range(ss):
                    colour, cover = sample((i + (si + 0.5) / ss) / size, (j + (sj + 0.5) / ss) / size, maskable)
                    r += colour[0] * cover
                    g += colour[1] * cover
                    b += colour[2] * cover
                    a += cover
            n = ss * ss
            if a > 0:
                row += bytes((int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5), int(255 * a / n + 0.5)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "assets", "notifications", "icon_0.png"))
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--maskable", action="store_true")
    args = parser.parse_args()
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    write_png(args.out, args.size, paint(args.size, maskable=args.maskable))
    print(args.out)


if __name__ == "__main__":
    main()
