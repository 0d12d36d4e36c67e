"""The ten wallpapers, painted on a 540 x 960 canvas (enlarged 2x on output).

The puzzle board sits in the middle of the screen on white cards, so every scene keeps
its busy motifs near the top and bottom edges and leaves the band between about 22 % and
80 % of the height light and quiet: `quiet(y)` scales motif strength there.
"""

import math

from canvas import Canvas, hex_rgb, mix, ramp, rng, smoothstep

W, H = 540, 960


def quiet(y, floor=0.3):
    """1 near the top and bottom edges, down to floor across the board band."""
    t = y / H
    edge = max(1.0 - smoothstep(0.08, 0.26, t), smoothstep(0.72, 0.9, t))
    return floor + (1.0 - floor) * edge


def scatter(r, count, margin=0):
    """Random points that favour the edges: points in the board band are kept only now
    and then, so the middle stays calm without looking cut out."""
    pts = []
    while len(pts) < count:
        x = r.uniform(-margin, W + margin)
        y = r.uniform(-margin, H + margin)
        if r.random() < quiet(y, 0.15):
            pts.append((x, y))
    return pts


def meadow():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("8fd3f4")), (0.55, hex_rgb("d8f1fb")), (0.8, hex_rgb("f3fbe9"))])
    c.glow(430, 120, 230, hex_rgb("fff6c9"), 0.85)
    c.disc(430, 120, 52, hex_rgb("fff1a8"), 1.0, soft=2.5)
    for cx, cy, s in [(90, 150, 1.0), (300, 70, 0.7)]:
        for dx, dy, rr in [(-40, 10, 30), (-5, -8, 40), (35, 6, 32), (65, 16, 22), (0, 18, 30)]:
            c.disc(cx + dx * s, cy + dy * s, rr * s, (255, 255, 255), 0.9, soft=2.0)
    hills = [
        (hex_rgb("c6ecb0"), 770, 38, 0.011, 0.6, hex_rgb("b3e29c")),
        (hex_rgb("a9e08f"), 820, 30, 0.015, 2.1, hex_rgb("93d47a")),
        (hex_rgb("8fd37a"), 880, 22, 0.02, 4.0, hex_rgb("7cc667")),
    ]
    for colour, base, amp, freq, phase, deep in hills:
        c.below_curve(lambda x, b=base, a=amp, f=freq, p=phase: b + a * math.sin(x * f + p),
                      colour, shade=(160, deep))
    r = rng(10)
    petals = [hex_rgb(h) for h in ("ffffff", "ffd6e8", "fff3a6", "e3d4ff")]
    for _ in range(70):
        x = r.uniform(0, W)
        y = r.uniform(850, H)
        col = r.choice(petals)
        size = r.uniform(3.0, 5.5)
        for k in range(5):
            a = k * 2 * math.pi / 5
            c.disc(x + math.cos(a) * size, y + math.sin(a) * size, size * 0.75, col, 0.95)
        c.disc(x, y, size * 0.55, hex_rgb("ffc94d"), 1.0)
    return c


def bokeh():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("ffc3dc")), (0.5, hex_rgb("fde4f0")), (1.0, hex_rgb("d9c8f7"))])
    r = rng(11)
    tones = [hex_rgb(h) for h in ("ffffff", "ffe0ef", "f0dcff", "ffd1e6", "e2f0ff")]
    for x, y in scatter(r, 55, margin=40):
        rad = r.uniform(18, 70)
        c.disc(x, y, rad, r.choice(tones), r.uniform(0.25, 0.55) * quiet(y, 0.45),
               soft=r.uniform(4, 14))
    for x, y in scatter(r, 40):
        c.disc(x, y, r.uniform(4, 10), (255, 255, 255), 0.6 * quiet(y, 0.4), soft=2.5)
    return c


def waves():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("b8ecf0")), (0.5, hex_rgb("d8f4f4")), (1.0, hex_rgb("c2ece6"))])
    # Top: bands hanging from the top edge, filled above their curve.
    top = [(hex_rgb("8fdbe6"), 120, 14, 0.018, 0.0), (hex_rgb("a8e6ee"), 90, 12, 0.022, 1.7),
           (hex_rgb("c4f0f3"), 55, 10, 0.026, 3.1)]
    for colour, base, amp, freq, phase in top:
        for x in range(W):
            yc = base + amp * math.sin((x + 0.5) * freq + phase)
            for y in range(0, min(H, int(yc) + 2)):
                cover = min(1.0, max(0.0, yc - (y + 0.5) + 0.5))
                c.blend(y * W + x, colour, cover)
    bottom = [(hex_rgb("bfeee8"), 770, 16, 0.017, 0.4, hex_rgb("a6e3dc")),
              (hex_rgb("9fe1da"), 820, 16, 0.021, 2.2, hex_rgb("86d4cc")),
              (hex_rgb("7fd1cc"), 872, 14, 0.025, 4.4, hex_rgb("6cc2bf")),
              (hex_rgb("6cc3c6"), 920, 12, 0.03, 1.1, hex_rgb("5cb4ba"))]
    for colour, base, amp, freq, phase, deep in bottom:
        curve = (lambda x, b=base, a=amp, f=freq, p=phase:
                 b + a * math.sin(x * f + p) + 0.4 * a * math.sin(x * f * 2.3 + p * 1.7))
        c.below_curve(curve, colour, shade=(120, deep))
        # A foam line along each crest.
        for x in range(W):
            yc = curve(x + 0.5)
            for y in range(max(0, int(yc - 3)), min(H, int(yc + 4))):
                d = abs(y + 0.5 - yc - 1.2)
                if d < 2.2:
                    c.blend(y * W + x, (255, 255, 255), 0.45 * (1 - d / 2.2))
    r = rng(12)
    for x, y in scatter(r, 25):
        if 160 < y < 760:
            c.disc(x, y, r.uniform(2, 5), (255, 255, 255), 0.5, soft=1.5)
    return c


def confetti():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("ffe6c7")), (0.5, hex_rgb("ffeedd")), (1.0, hex_rgb("ffdcd2"))])
    r = rng(13)
    colours = [hex_rgb(h) for h in ("ff9fb8", "ffcf6e", "8fd6ff", "a8e6a1", "c8a8ff", "ffb38a")]
    for x, y in scatter(r, 260, margin=10):
        col = r.choice(colours)
        a = 0.9 * quiet(y, 0.35)
        kind = r.random()
        if kind < 0.5:
            c.disc(x, y, r.uniform(3.5, 8), col, a)
        else:
            # A little tumbling strip of paper.
            ang = r.uniform(0, math.pi)
            ln, wd = r.uniform(7, 13), r.uniform(2.5, 4)
            ux, uy = math.cos(ang), math.sin(ang)
            px, py = -uy, ux
            pts = [(x + ux * ln + px * wd, y + uy * ln + py * wd),
                   (x - ux * ln + px * wd, y - uy * ln + py * wd),
                   (x - ux * ln - px * wd, y - uy * ln - py * wd),
                   (x + ux * ln - px * wd, y + uy * ln - py * wd)]
            c.polygon(pts, col, a)
    # Streamers across the top corners.
    for cx, col, ph in [(0, colours[0], 0.0), (W, colours[2], 1.5)]:
        for t in range(0, 320):
            s = t / 320
            x = cx + (1 if cx == 0 else -1) * (s * 260)
            y = 30 + s * 140 + 18 * math.sin(s * 10 + ph)
            c.disc(x, y, 3.2, col, 0.8)
    return c


def clouds():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("7cc4f2")), (0.45, hex_rgb("bfe4fa")), (1.0, hex_rgb("e8f6ff"))])
    r = rng(14)

    def cloud(cx, cy, s, alpha):
        puffs = [(-60, 8, 30), (-30, -12, 40), (8, -22, 46), (46, -8, 38), (74, 10, 26),
                 (-10, 14, 34), (30, 14, 32)]
        for dx, dy, rr in puffs:
            c.disc(cx + dx * s, cy + dy * s + 6 * s, rr * s, hex_rgb("dbeefa"), alpha, soft=3)
        for dx, dy, rr in puffs:
            c.disc(cx + dx * s, cy + dy * s, rr * s, (255, 255, 255), alpha, soft=2.5)

    for cx, cy, s in [(110, 110, 1.0), (420, 190, 0.85), (330, 60, 0.55), (-10, 300, 0.6),
                      (560, 420, 0.6), (60, 830, 1.1), (400, 900, 1.3), (250, 960, 1.4),
                      (500, 760, 0.7), (-20, 640, 0.55)]:
        cloud(cx, cy, s, 0.92 * quiet(cy, 0.55))
    # A few soft sparkles; birds or balloons would crowd the board.
    for x, y in scatter(r, 20):
        c.disc(x, y, r.uniform(2, 4), (255, 255, 255), 0.7 * quiet(y, 0.3), soft=1.5)
    return c


def stripes():
    c = Canvas(W, H)
    light, band = hex_rgb("fde3ee"), hex_rgb("ffbfd6")
    mint = hex_rgb("c9f2e6")

    def colour(fx, fy):
        x, y = fx * W, fy * H
        u = (x + y * 0.75) / 72.0
        # Soft-edged stripes; every third one mint instead of pink.
        phase = u - math.floor(u)
        on = smoothstep(0.45, 0.5, phase) - smoothstep(0.95, 1.0, phase)
        col = mint if int(math.floor(u)) % 3 == 0 else band
        strength = on * (0.3 + 0.7 * quiet(y, 0.0))
        return mix(light, col, strength)

    c.fill(colour)
    r = rng(15)
    sprinkles = [hex_rgb(h) for h in ("ff8fb1", "ffd36e", "8fd6ff", "b7a3ff")]
    for x, y in scatter(r, 60):
        if quiet(y) > 0.8:
            c.disc(x, y, r.uniform(3, 5), r.choice(sprinkles), 0.85)
    return c


def starry():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("2f3470")), (0.45, hex_rgb("575aa3")), (0.8, hex_rgb("8b7cc6")),
                (1.0, hex_rgb("b497d6"))])
    c.glow(400, 150, 260, hex_rgb("c9c4ff"), 0.35)
    # Crescent: the moon's disc less a second disc, so the sky and glow show through.
    moon = hex_rgb("fff7d6")
    for y in range(80, 222):
        for x in range(330, 470):
            px, py = x + 0.5, y + 0.5
            full = min(1.0, max(0.0, (58 - math.hypot(px - 400, py - 150)) / 2.5 + 0.5))
            bite = min(1.0, max(0.0, (52 - math.hypot(px - 428, py - 132)) / 2.5 + 0.5))
            c.blend(y * W + x, moon, full * (1 - bite))
    r = rng(16)
    for x, y in scatter(r, 170):
        size = r.uniform(0.8, 2.2)
        a = r.uniform(0.5, 1.0) * quiet(y, 0.45)
        c.disc(x, y, size, hex_rgb("fffbe6"), a, soft=1.2)
        if size > 1.9:
            c.glow(x, y, size * 6, hex_rgb("fff3c4"), 0.35 * a)
    for x, y, s in [(80, 90, 9), (250, 210, 7), (470, 330, 6), (60, 820, 7), (300, 860, 8),
                    (490, 720, 6)]:
        pts = []
        for k in range(10):
            rad = s if k % 2 == 0 else s * 0.42
            a = -math.pi / 2 + k * math.pi / 5
            pts.append((x + rad * math.cos(a), y + rad * math.sin(a)))
        c.glow(x, y, s * 3.5, hex_rgb("fff1b8"), 0.35)
        c.polygon(pts, hex_rgb("ffe9a3"), 0.95)
    # Soft night hills at the bottom.
    c.below_curve(lambda x: 890 + 26 * math.sin(x * 0.012 + 1.0), hex_rgb("6f5fae"),
                  shade=(80, hex_rgb("5d4f9b")))
    c.below_curve(lambda x: 925 + 18 * math.sin(x * 0.017 + 3.0), hex_rgb("5b4d98"))
    return c


def underwater():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("9ee8f0")), (0.45, hex_rgb("c8f3f3")), (1.0, hex_rgb("7fd0d8"))])
    # Soft light rays from the surface, fading with depth.
    rays = [(80, 22, 0.20), (230, 30, 0.16), (380, 24, 0.18), (490, 16, 0.14)]
    slope = 0.14
    for y in range(int(H * 0.75)):
        fade = (1 - y / (H * 0.75)) ** 1.5
        base = y * W
        for x0, half, a in rays:
            centre = x0 + y * slope
            width = half * (1 + y / 300)
            for x in range(max(0, int(centre - 2 * width)), min(W, int(centre + 2 * width) + 1)):
                d = abs(x + 0.5 - centre) / width
                if d < 2:
                    k = 1 - smoothstep(0.0, 2.0, d)
                    c.blend(base + x, (255, 255, 255), a * fade * k)
    r = rng(17)
    # Seaweed at the bottom corners.
    for bx, height, col in [(40, 170, "8fd9a8"), (75, 120, "7fcf9b"), (470, 150, "8fd9a8"),
                            (505, 200, "7fcf9b"), (440, 100, "a3e3b6")]:
        for t in range(0, height):
            y = H - t
            x = bx + 12 * math.sin(t * 0.05 + bx)
            c.disc(x, y, 9 * (1 - t / height) + 3, hex_rgb(col), 0.9)
    c.below_curve(lambda x: 935 + 10 * math.sin(x * 0.02), hex_rgb("f4e3b5"),
                  shade=(30, hex_rgb("ecd49c")))
    for x, y in scatter(r, 70):
        rad = r.uniform(5, 24)
        a = 0.75 * quiet(y, 0.35)
        c.disc(x, y, rad, (255, 255, 255), a, soft=1.6, ring=max(1.5, rad * 0.14))
        c.disc(x - rad * 0.35, y - rad * 0.35, rad * 0.18, (255, 255, 255), a * 0.9, soft=1.2)
    return c


def sunset():
    c = Canvas(W, H)
    c.vertical([(0.0, hex_rgb("b8a6e8")), (0.35, hex_rgb("f7c6d9")), (0.62, hex_rgb("ffe0c2")),
                (0.8, hex_rgb("ffd09e")), (1.0, hex_rgb("ffb98f"))])
    c.glow(W / 2, 800, 420, hex_rgb("fff0c8"), 0.7)
    c.disc(W / 2, 800, 90, hex_rgb("fff2c2"), 0.95, soft=3)
    for y0, amp, col in [(790, 22, "e9a7c9"), (835, 28, "d594c2"), (885, 20, "b984bb")]:
        c.below_curve(lambda x, b=y0, a=amp: b + a * math.sin(x * 0.011 + b * 0.1)
                      + 0.5 * a * math.sin(x * 0.029 + b), hex_rgb(col))
    r = rng(18)
    # Long soft sunset clouds: rows of overlapping blurred puffs.
    for cx, cy, ln in [(70, 130, 170), (330, 215, 150), (230, 70, 110)]:
        for k in range(9):
            t = k / 8
            rad = 9 + 11 * math.sin(t * math.pi)
            c.disc(cx + t * ln, cy - rad * 0.4, rad, hex_rgb("fde6f0"), 0.6, soft=6)
    for x, y in scatter(r, 18):
        if y < 220:
            c.disc(x, y, r.uniform(1, 2), (255, 255, 255), 0.8, soft=1.2)
    return c


def tiles():
    c = Canvas(W, H)
    palette = [hex_rgb(h) for h in ("ffd8e4", "d9ecff", "e0f7df", "fff1c7", "ece0ff", "ffe3d1")]
    base = hex_rgb("f4ecf8")
    r = rng(19)
    size = 96.0
    hgt = size * math.sqrt(3) / 2
    rows = int(H / hgt) + 2
    cols = int(W / size) + 2
    pick = {}
    for j in range(rows):
        for i in range(-1, cols * 2 + 1):
            pick[(i, j)] = (r.choice(palette), r.uniform(0.7, 1.0))

    def colour(fx, fy):
        x, y = fx * W, fy * H
        # Skewed lattice coordinates: each unit cell holds two equilateral triangles.
        v = y / hgt
        u = x / size - 0.5 * v
        i, j = math.floor(u), math.floor(v)
        f, g = u - i, v - j
        upper = f + g > 1
        col, strength = pick.get(((2 * i + upper) % (cols * 2 + 2), j), (base, 0))
        s = strength * (0.6 + 0.4 * quiet(y, 0.0))
        # Thin light grout along the three edge directions.
        d = min(f, g, abs(1 - f - g)) * hgt / 1.0
        grout = smoothstep(0.6, 2.2, d)
        return mix(base, col, s * grout)

    c.fill(colour)
    return c


# In shop order: wp0 is the free default.
WALLPAPERS = [
    ("wp0", meadow),
    ("wp1", bokeh),
    ("wp2", waves),
    ("wp3", confetti),
    ("wp4", clouds),
    ("wp5", stripes),
    ("wp6", underwater),
    ("wp7", sunset),
    ("wp8", tiles),
    ("wp9", starry),
]
