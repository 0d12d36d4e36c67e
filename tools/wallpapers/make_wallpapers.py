#!/usr/bin/env python3
"""Paints the game's wallpapers into assets/wallpapers/wp0.png ... wp9.png.

Usage: make_wallpapers.py [--out DIR] [--sheet PATH] [--only wp3 ...]
--sheet also writes a contact sheet of small previews, each with a mock board of white
cards over the middle, to judge how a board reads on every wallpaper.
"""

import argparse
import os
import sys
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from canvas import Canvas  # noqa: E402
from scenes import WALLPAPERS  # noqa: E402

THUMB = 4  # painted canvas 540 x 960 -> previews 135 x 240


def render(job):
    name, paint, out_dir = job
    canvas = paint()
    path = os.path.join(out_dir, name + ".png")
    canvas.save_png_2x(path)
    thumb = canvas.thumbnail(THUMB)
    return name, os.path.getsize(path), (thumb.w, thumb.h, thumb.r, thumb.g, thumb.b)


def mock_board(t):
    """White rounded cards in two columns where the puzzle board sits."""
    w, h = t.w, t.h
    card_w, card_h = int(w * 0.36), int(h * 0.1)
    for row in range(4):
        for col in range(2):
            x0 = int(w * 0.1) + col * int(w * 0.44)
            y0 = int(h * 0.28) + row * int(h * 0.13)
            for y in range(y0, y0 + card_h):
                for x in range(x0, x0 + card_w):
                    # Skip the corners for a rounded look.
                    cx = min(x - x0, x0 + card_w - 1 - x)
                    cy = min(y - y0, y0 + card_h - 1 - y)
                    if cx + cy < 3:
                        continue
                    t.blend(y * w + x, (255, 255, 255), 0.97)


def sheet(thumbs, path):
    cols, gap = 5, 8
    tw, th = thumbs[0].w, thumbs[0].h
    rows = (len(thumbs) + cols - 1) // cols
    s = Canvas(cols * tw + (cols + 1) * gap, rows * th + (rows + 1) * gap)
    s.r[:] = [60.0] * len(s.r)
    s.g[:] = [60.0] * len(s.g)
    s.b[:] = [60.0] * len(s.b)
    for k, t in enumerate(thumbs):
        ox = gap + (k % cols) * (tw + gap)
        oy = gap + (k // cols) * (th + gap)
        for y in range(th):
            for x in range(tw):
                i, j = y * tw + x, (oy + y) * s.w + ox + x
                s.r[j], s.g[j], s.b[j] = t.r[i], t.g[i], t.b[i]
    s.save_png(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets", "wallpapers"))
    ap.add_argument("--sheet")
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    jobs = [(n, p, args.out) for n, p in WALLPAPERS if not args.only or n in args.only]
    with Pool(min(len(jobs), os.cpu_count() or 1)) as pool:
        results = pool.map(render, jobs)
    thumbs = []
    for name, size, (w, h, r, g, b) in results:
        print("%s.png  %4d KB" % (name, (size + 1023) // 1024))
        t = Canvas(w, h)
        t.r, t.g, t.b = r, g, b
        thumbs.append(t)
    if args.sheet:
        plain = [Canvas(t.w, t.h) for t in thumbs]
        for p, t in zip(plain, thumbs):
            p.r, p.g, p.b = list(t.r), list(t.g), list(t.b)
        for t in thumbs:
            mock_board(t)
        sheet(plain + thumbs, args.sheet)
        print("sheet: " + args.sheet)


if __name__ == "__main__":
    main()
