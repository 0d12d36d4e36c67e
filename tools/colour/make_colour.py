#!/usr/bin/env python3
"""Prepares the side games' pictures from the installed Twemoji SVGs.

For every colour picture named in content/sidegames.json ("colour" list) it writes
  assets/colour/<picture>/r<i>.svg   region i: white fill with a dark outline
  assets/colour/<picture>/regions.json  the colour of each region and its hit mask
the memory cards' back (assets/colour/card_back.svg), and for every picture of the split and place boards the pieces they show:
  assets/colour/pieces/<picture>/<piece>.svg  (left, right, tl, tr, bl, br)

A region is every shape of one fill colour, so a tap paints all of them together.
The hit mask is the region rasterised at MASK x MASK (ImageMagick's convert), one
hex string per row from the top; the game tests a tap against it, so a region
takes touches by its own shape and not by its bounding box.

Run from anywhere: python3 tools/colour/make_colour.py  (after tools/twemoji/install_pictures.sh)
"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgregions import regions, region_svg, cropped_svg  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PICTURES = os.path.join(ROOT, "assets", "pictures")
OUT = os.path.join(ROOT, "assets", "colour")
MASK = 48
PIECES = {
    "left": (0, 0, 18, 36), "right": (18, 0, 18, 36),
    "tl": (0, 0, 18, 18), "tr": (18, 0, 18, 18), "bl": (0, 18, 18, 18), "br": (18, 18, 18, 18),
}


def fail(message):
    print("make_colour: " + message, file=sys.stderr)
    sys.exit(1)


def mask_rows(svg_path):
    raw = subprocess.run(
        ["convert", "-background", "none", "-density", "300", svg_path, "-resize", f"{MASK}x{MASK}!",
         "-depth", "8", "-alpha", "extract", "gray:-"],
        check=True, capture_output=True).stdout
    if len(raw) != MASK * MASK:
        fail(f"{svg_path}: expected {MASK * MASK} mask bytes, got {len(raw)}")
    rows = []
    for y in range(MASK):
        bits = 0
        for x in range(MASK):
            if raw[y * MASK + x] >= 96:
                bits |= 1 << (MASK - 1 - x)
        rows.append(f"{bits:0{MASK // 4}x}")
    return rows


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
    out = []
    for i, (colour, shapes) in enumerate(groups):
        path = os.path.join(folder, f"r{i}.svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(region_svg(view_box, shapes))
        out.append({"color": colour, "mask": mask_rows(path)})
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
