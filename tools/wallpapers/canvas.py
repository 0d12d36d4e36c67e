"""Float RGB canvas with soft shapes, 2x upscaling with ordered dithering, and PNG output.

Standard library only. Scenes are painted at half size (540 x 960) and enlarged to
1080 x 1920 on output: the motifs are soft anyway, and painting a quarter of the pixels
keeps a full regeneration to well under a minute in plain Python.
"""

import math
import random
import struct
import zlib

# 2x2 Bayer thresholds in units of one output level, tiled to 4x4. Ordered rather than
# random dither: it hides banding in the long gradients but repeats every two pixels,
# which zlib packs far better than noise (a 4x4 matrix cost a fifth more bytes).
_BAYER = [[0, 2], [3, 1]]
_DITHER = [[(_BAYER[y % 2][x % 2] + 0.5) / 4.0 for x in range(4)] for y in range(4)]


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smoothstep(e0, e1, x):
    if e1 == e0:
        return 1.0 if x >= e1 else 0.0
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def ramp(stops, t):
    """Colour at t (0..1) along [(position, (r, g, b)), ...] with smooth blends."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, smoothstep(p0, p1, t))
    return stops[-1][1]


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        n = width * height
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n

    # --- fills -----------------------------------------------------------------------

    def fill(self, colour_at):
        """Sets every pixel to colour_at(x, y) (coordinates in 0..1)."""
        w, h = self.w, self.h
        for y in range(h):
            fy = (y + 0.5) / h
            base = y * w
            for x in range(w):
                c = colour_at((x + 0.5) / w, fy)
                i = base + x
                self.r[i], self.g[i], self.b[i] = c

    def vertical(self, stops):
        """Vertical gradient; one colour per row, so it costs almost nothing."""
        w = self.w
        for y in range(self.h):
            c = ramp(stops, (y + 0.5) / self.h)
            base = y * w
            self.r[base:base + w] = [c[0]] * w
            self.g[base:base + w] = [c[1]] * w
            self.b[base:base + w] = [c[2]] * w

    def blend(self, i, colour, a):
        if a <= 0.0:
            return
        if a > 1.0:
            a = 1.0
        self.r[i] += (colour[0] - self.r[i]) * a
        self.g[i] += (colour[1] - self.g[i]) * a
        self.b[i] += (colour[2] - self.b[i]) * a

    def tint_rows(self, y0, y1, colour_for_row, alpha_for_row):
        """Blends each row in [y0, y1) towards one colour, for glows and horizon hazes."""
        for y in range(max(0, y0), min(self.h, y1)):
            a = alpha_for_row(y)
            if a <= 0:
                continue
            c = colour_for_row(y)
            base = y * self.w
            for i in range(base, base + self.w):
                self.blend(i, c, a)

    # --- shapes (pixel coordinates of the painted canvas) -----------------------------

    def disc(self, cx, cy, radius, colour, alpha=1.0, soft=1.0, ring=0.0):
        """Antialiased disc; soft widens the edge (bokeh), ring > 0 leaves only an outline
        of that width with a faint fill (bubbles)."""
        reach = radius + soft
        y0, y1 = max(0, int(cy - reach)), min(self.h, int(cy + reach) + 2)
        x0, x1 = max(0, int(cx - reach)), min(self.w, int(cx + reach) + 2)
        for y in range(y0, y1):
            dy = y + 0.5 - cy
            base = y * self.w
            for x in range(x0, x1):
                dx = x + 0.5 - cx
                d = math.sqrt(dx * dx + dy * dy)
                edge = (radius - d) / soft + 0.5
                if edge <= 0.0:
                    continue
                cover = 1.0 if edge >= 1.0 else edge
                if ring > 0.0:
                    inner = (d - (radius - ring)) / soft + 0.5
                    inner = 0.0 if inner < 0.0 else (1.0 if inner > 1.0 else inner)
                    cover *= 0.18 + 0.82 * inner
                self.blend(base + x, colour, cover * alpha)

    def glow(self, cx, cy, radius, colour, alpha):
        """Radial glow that fades smoothly to nothing at radius."""
        y0, y1 = max(0, int(cy - radius)), min(self.h, int(cy + radius) + 1)
        x0, x1 = max(0, int(cx - radius)), min(self.w, int(cx + radius) + 1)
        for y in range(y0, y1):
            dy = y + 0.5 - cy
            base = y * self.w
            for x in range(x0, x1):
                dx = x + 0.5 - cx
                t = 1.0 - math.sqrt(dx * dx + dy * dy) / radius
                if t > 0.0:
                    self.blend(base + x, colour, alpha * t * t)

    def below_curve(self, curve, colour, alpha=1.0, top_fade=0.0, shade=None):
        """Fills everything below y = curve(x), antialiased on the edge. shade, if given,
        darkens gently with depth below the edge: (depth_px, colour_deep)."""
        for x in range(self.w):
            yc = curve(x + 0.5)
            start = max(0, int(yc - 1))
            for y in range(start, self.h):
                edge = y + 0.5 - yc + 0.5
                if edge <= 0.0:
                    continue
                cover = 1.0 if edge >= 1.0 else edge
                c = colour
                if shade is not None:
                    c = mix(colour, shade[1], min(1.0, (y - yc) / shade[0]))
                self.blend(y * self.w + x, c, cover * alpha)

    def polygon(self, points, colour, alpha=1.0):
        """Convex or simple polygon filled by scanline with 4x vertical supersampling."""
        ys = [p[1] for p in points]
        y0, y1 = max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)
        n = len(points)
        for y in range(y0, y1):
            spans = {}
            for sub in range(4):
                sy = y + (sub + 0.5) / 4
                xs = []
                for i in range(n):
                    ax, ay = points[i]
                    bx, by = points[(i + 1) % n]
                    if (ay <= sy < by) or (by <= sy < ay):
                        xs.append(ax + (sy - ay) * (bx - ax) / (by - ay))
                xs.sort()
                for a, b in zip(xs[0::2], xs[1::2]):
                    for x in range(max(0, int(a)), min(self.w, int(b) + 1)):
                        # Horizontal coverage of pixel x by [a, b].
                        c = min(b, x + 1) - max(a, x)
                        if c > 0:
                            spans[x] = spans.get(x, 0.0) + c / 4
            base = y * self.w
            for x, c in spans.items():
                self.blend(base + x, colour, min(1.0, c) * alpha)

    # --- output ------------------------------------------------------------------------

    def rows_2x(self):
        """Yields the rows of the image at twice the size as bytes (RGB), bilinear and
        dithered to 8 bits."""
        w, h = self.w, self.h
        chans = (self.r, self.g, self.b)

        def up_row(y):
            # One painted row widened to 2w samples per channel, interleaved later.
            out = []
            base = y * w
            for ch in chans:
                row = ch[base:base + w]
                wide = [0.0] * (2 * w)
                nxt = row[1:] + row[-1:]
                prv = row[:1] + row[:-1]
                # Output pixel centres fall at 1/4 and 3/4 of each painted pixel.
                wide[0::2] = [0.75 * a + 0.25 * b for a, b in zip(row, prv)]
                wide[1::2] = [0.75 * a + 0.25 * b for a, b in zip(row, nxt)]
                out.append(wide)
            return out

        cache = {}

        def get(y):
            y = min(h - 1, max(0, y))
            if y not in cache:
                cache[y] = up_row(y)
                for old in [k for k in cache if k < y - 2]:
                    del cache[old]
            return cache[y]

        for oy in range(2 * h):
            y = oy // 2
            other = y - 1 if oy % 2 == 0 else y + 1
            a, b = get(y), get(other)
            thresholds = _DITHER[oy % 4]
            line = bytearray(6 * w)
            for c in range(3):
                ra, rb = a[c], b[c]
                vals = [
                    0.75 * p + 0.25 * q + thresholds[i & 3]
                    for i, (p, q) in enumerate(zip(ra, rb))
                ]
                line[c::3] = bytes(0 if v < 0 else (255 if v >= 255 else int(v)) for v in vals)
            yield bytes(line)

    def save_png_2x(self, path):
        write_png(path, 2 * self.w, 2 * self.h, self.rows_2x())

    def thumbnail(self, factor):
        """Box-averaged copy, factor times smaller, as a new Canvas."""
        tw, th = self.w // factor, self.h // factor
        t = Canvas(tw, th)
        area = factor * factor
        for ty in range(th):
            for tx in range(tw):
                sr = sg = sb = 0.0
                for y in range(ty * factor, ty * factor + factor):
                    base = y * self.w + tx * factor
                    sr += sum(self.r[base:base + factor])
                    sg += sum(self.g[base:base + factor])
                    sb += sum(self.b[base:base + factor])
                i = ty * tw + tx
                t.r[i], t.g[i], t.b[i] = sr / area, sg / area, sb / area
        return t

    def rows(self):
        for y in range(self.h):
            base = y * self.w
            line = bytearray(3 * self.w)
            for c, ch in enumerate((self.r, self.g, self.b)):
                line[c::3] = bytes(max(0, min(255, int(v + 0.5))) for v in ch[base:base + self.w])
            yield bytes(line)

    def save_png(self, path):
        write_png(path, self.w, self.h, self.rows())


def _paeth_filter(line, prev):
    """PNG filter type 4 (Paeth) on one RGB row: best for smooth 2D gradients."""
    out = bytearray(len(line) + 1)
    out[0] = 4
    for i in range(len(line)):
        a = line[i - 3] if i >= 3 else 0
        b = prev[i]
        c = prev[i - 3] if i >= 3 else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        pred = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
        out[i + 1] = (line[i] - pred) & 0xFF
    return bytes(out)


def write_png(path, width, height, rows):
    """Writes an 8-bit RGB PNG. Each row gets the filter (none, sub, up or Paeth) whose output
    has the smallest sum of magnitudes, the usual heuristic for size."""
    comp = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    body = []
    prev = bytes(3 * width)
    count = 0
    for line in rows:
        if len(line) != 3 * width:
            raise ValueError("row of %d bytes, expected %d" % (len(line), 3 * width))
        up = bytes([2]) + bytes((a - b) & 0xFF for a, b in zip(line, prev))
        sub = bytes([1]) + line[:3] + bytes((a - b) & 0xFF for a, b in zip(line[3:], line))
        candidates = [bytes([0]) + line, sub, up]
        # Paeth is slow in Python; only try it when "up" leaves a lot behind.
        if sum(min(v, 256 - v) for v in up[1:]) > 2 * width:
            candidates.append(_paeth_filter(line, prev))
        best = min(candidates, key=lambda f: sum(min(v, 256 - v) for v in f[1:]))
        body.append(comp.compress(best))
        prev = line
        count += 1
    if count != height:
        raise ValueError("%d rows, expected %d" % (count, height))
    body.append(comp.flush())

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", b"".join(body)))
        f.write(chunk(b"IEND", b""))


def rng(seed):
    return random.Random(seed)
