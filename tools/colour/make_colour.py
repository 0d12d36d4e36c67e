#!/usr/bin/env python3
"""Prepares the side games' pictures from the installed Twemoji SVGs.

For every colour picture named in content/sidegames.json ("colour" list) it writes
  assets/colour/<picture>/r<i>.svg   region i: white fill with a dark outline
  assets/colour/<picture>/regions.json  the colour of each region and its hit mask
the memory cards' back (assets/colour/card_back.svg), and for every picture of the split and place boards the pieces they show:
  assets/colour/pieces/<picture>/<piece>.svg  (left, right, tl, tr, bl, br)

A region is every shape of one fill colour, so a tap paints all of them together.
The hit mask is MASK x MASK cells, one hex string per row from the top: the cells
where the region's fill (not its outline) is what shows, measured on the regions
rasterised by ImageMagick's convert. The masks do not overlap, so a tap goes to
the region the player sees under the finger and to its own shape, not its bounding box.

Run from anywhere: python3 tools/colour/make_colour.py  (after tools/twemoji/install_pictures.sh)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgregions import regions, region_svg, cropped_svg  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PICTURES = os.path.join(ROOT, "assets", "pictures")
OUT = os.path.join(ROOT, "assets", "colour")
MASK = 64
SUB = 6  # pixels a mask cell is measured by, each way
OUTLINE = 255
PIECES = {
    "left": (0, 0, 18, 36), "right": (18, 0, 18, 36),
    "tl": (0, 0, 18, 18), "tr": (18, 0, 18, 18), "bl": (0, 18, 18, 18), "br": (18, 18, 18, 18),
}


def fail(message):
    print("make_colour: " + message, file=sys.stderr)
    sys.exit(1)


def alpha(svg_path, size):
    raw = subprocess.run(
        ["convert", "-background", "none", "-density", "300", svg_path, "-resize", f"{size}x{size}!",
         "-depth", "8", "-alpha", "extract", "gray:-"],
        check=True, capture_output=True).stdout
    if len(raw) != size * size:
        fail(f"{svg_path}: expected {size * size} mask bytes, got {len(raw)}")
    return raw


def hit_masks(name, fills, strokes):
    """The hit masks of a picture's regions, from their fills and outlines (SVG files, in drawing order).

    Each cell of the MASK x MASK grid belongs to at most one region: the one the
    player sees there, which is the region whose fill shows (drawn on top and not
    under an outline) at most of the cell's pixels; a cell of outline alone goes
    to the region that shows most around it. A cell takes taps when the picture
    covers enough of it. A region seen only as a thin strip, too thin to
    win a cell of its own, takes the cell where it shows most, so every region can
    be tapped where it shows."""
    size = MASK * SUB
    owner = bytearray(size * size)  # 0: nothing, i + 1: region i shows, OUTLINE: an outline shows
    for i, (fill, stroke) in enumerate(zip(fills, strokes)):
        a, b = alpha(fill, size), alpha(stroke, size)
        for k in range(size * size):
            if b[k] >= 128:
                owner[k] = OUTLINE
            elif a[k] >= 128:
                owner[k] = i + 1
    count = len(fills)
    shares = [[0] * (MASK * MASK) for _ in range(count)]
    for y in range(size):
        row = y * size
        cell_row = (y // SUB) * MASK
        for x in range(size):
            o = owner[row + x]
            if o and o != OUTLINE:
                shares[o - 1][cell_row + x // SUB] += 1
    covered = [0] * (MASK * MASK)
    for y in range(size):
        for x in range(size):
            if owner[y * size + x]:
                covered[(y // SUB) * MASK + x // SUB] += 1
    cells = [-1] * (MASK * MASK)
    enough = SUB * SUB * 3 // 8
    for c in range(MASK * MASK):
        if covered[c] < enough:
            continue
        if any(shares[i][c] for i in range(count)):
            cells[c] = max(range(count), key=lambda i: (shares[i][c], i))
            continue
        # All outline: the cell goes to the region that shows most around it.
        cx, cy = c % MASK, c // MASK
        around = [c2 for c2 in (y2 * MASK + x2 for y2 in range(max(cy - 1, 0), min(cy + 2, MASK))
                                for x2 in range(max(cx - 1, 0), min(cx + 2, MASK)))]
        best = max(range(count), key=lambda i: (sum(shares[i][c2] for c2 in around), i))
        if any(shares[best][c2] for c2 in around):
            cells[c] = best
    for i in range(count):
        if i in cells:
            continue
        best = max(range(MASK * MASK), key=lambda c: shares[i][c])
        if shares[i][best] == 0:
            fail(f"{name}: region {i} is hidden everywhere by the regions drawn above it")
        taken = cells[best]
        if taken >= 0 and cells.count(taken) == 1:
            fail(f"{name}: regions {taken} and {i} can share no cell")
        cells[best] = i
    masks = []
    for i in range(count):
        rows = []
        for y in range(MASK):
            bits = 0
            for x in range(MASK):
                if cells[y * MASK + x] == i:
                    bits |= 1 << (MASK - 1 - x)
            rows.append(f"{bits:0{MASK // 4}x}")
        masks.append(rows)
    return masks


def source(name):
    path = os.path.join(PICTURES, name + ".svg")
    if not os.path.isfile(path):
        fail(f"{path} missing: run tools/twemoji/install_pictures.sh first")
    with open(path, encoding="utf-8") as f:
        return f.read()


def make_colour_picture(name):
    view_box, groups = regions(source(name))
    folder = os.path.join(OUT, name)
    os.makedirs(folder, exist_ok=True)
    fills, strokes = [], []
    with tempfile.TemporaryDirectory() as scratch:
        for i, (colour, shapes) in enumerate(groups):
            with open(os.path.join(folder, f"r{i}.svg"), "w", encoding="utf-8") as f:
                f.write(region_svg(view_box, shapes))
            # Where a tap lands is measured on the fill and the outline apart.
            fill = os.path.join(scratch, f"r{i}.svg")
            with open(fill, "w", encoding="utf-8") as f:
                f.write(region_svg(view_box, shapes, outline="none", width=0))
            fills.append(fill)
            stroke = os.path.join(scratch, f"o{i}.svg")
            with open(stroke, "w", encoding="utf-8") as f:
                f.write(region_svg(view_box, shapes, fill="none"))
            strokes.append(stroke)
        masks = hit_masks(name, fills, strokes)
    out = [{"color": colour, "mask": mask} for (colour, _), mask in zip(groups, masks)]
    with open(os.path.join(folder, "regions.json"), "w", encoding="utf-8") as f:
        # One region a line keeps the file small and its diffs readable.
        f.write('{"size": %d, "regions": [\n' % MASK)
        f.write(",\n".join(json.dumps(r) for r in out))
        f.write("\n]}\n")
    return len(out)


def make_pieces(name, pieces):
    text = source(name)
    folder = os.path.join(OUT, "pieces", name)
    os.makedirs(folder, exist_ok=True)
    for piece in sorted(pieces):
        box = PIECES[piece]
        with open(os.path.join(folder, piece + ".svg"), "w", encoding="utf-8") as f:
            f.write(cropped_svg(text, box))


CARD_BACK = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<rect x="1" y="1" width="98" height="98" rx="16" fill="#6e46ba"/>
<rect x="6" y="6" width="88" height="88" rx="12" fill="#9c6ce8"/>
<rect x="12" y="12" width="76" height="76" rx="8" fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="2.5" stroke-dasharray="6 5"/>
<polygon fill="#ffc928" stroke="#ffffff" stroke-width="3" stroke-linejoin="round"
 points="50,24 57.6,41.5 76.6,43.4 62.3,56 66.4,74.6 50,65 33.6,74.6 37.7,56 23.4,43.4 42.4,41.5"/>
</svg>
"""


def main():
    if shutil.which("convert") is None:
        fail("ImageMagick's convert is needed (apt-get install imagemagick)")
    with open(os.path.join(ROOT, "content", "sidegames.json"), encoding="utf-8") as f:
        content = json.load(f)
    shutil.rmtree(OUT, ignore_errors=True)
    for entry in content.get("colour", []):
        n = make_colour_picture(entry["picture"])
        print(f"{entry['picture']}: {n} regions")
    with open(os.path.join(OUT, "card_back.svg"), "w", encoding="utf-8") as f:
        f.write(CARD_BACK)
    # The split boards show a left half and offer right halves; the place boards
    # show three quarters and offer top-right quarters.
    shown = {"split": ("left",), "place": ("tl", "bl", "br")}
    offered = {"split": "right", "place": "tr"}
    pieces = {}
    for kind in ("split", "place"):
        for board in content.get(kind, []):
            for rnd in board.get("rounds", []):
                for name in [rnd["picture"]] + rnd.get("pictures", []):
                    pieces.setdefault(name, set()).add(offered[kind])
                pieces[rnd["picture"]].update(shown[kind])
    for name in sorted(pieces):
        make_pieces(name, pieces[name])
    print(f"pieces for {len(pieces)} pictures")


if __name__ == "__main__":
    main()
