#!/usr/bin/env python3
"""Splits the game's files for the web build into what the first frame needs
and what the page streams after it.

The first pack (emscripten's preloaded data, downloaded before the game starts)
holds what the consent screen, the first scene, reads and draws: content/, the
fonts, the data files under assets/ (the colour regions, read at start) and the
pictures the consent scene names by their role in content/ui.json
(scenes/ConsentScene.cpp).

Everything else under assets/ goes into parts that the page fetches in the
background once the first frame shows, in the order the game is likely to
need them: first the menu's part (the UI pictures, assets/ui and every picture
content/ui.json names, the pictures of the boards of the first levels, the
first boards of each kind in content/boards.json as the level controller plays
them, and the short sound effects of the buttons and panels), which arrives
during the consent screen's loading bar; then the wallpapers' small copies
(assets/wallpapers/thumbs: the menu's house banner and the shop's previews),
the voice-overs, the free
wallpaper and the menu's track (entry 0 of content/wallpapers.json), the other
boards' pictures, the side games' pictures, the colour game, then the other
wallpapers and tracks one a part, so a single one asked for early comes alone.
A part is a plain concatenation of its files; late.json lists each part with
its files' offsets and sizes.

Usage: split_assets.py SOURCE_ROOT OUT_DIR --font FILE [--font FILE ...]
  writes OUT_DIR/first/ (the tree packed at /game), OUT_DIR/late/*.data and
  OUT_DIR/late.json
"""
import argparse
import json
import os
import re
import shutil
import sys

# Levels 1 to 3 play the first two-column boards, level 4 the first
# three-column one; level 5 is the first side game.
FIRST_BOARDS = {"twoColumn": 3, "threeColumn": 1}
# A part of pictures stops growing at this many bytes (before compression).
PART_BYTES = 240 * 1024
SKIPPED = (".md",)
# The first scene: the pictures it draws are named by role (ui::rolePicture).
CONSENT_SCENE = "scenes/ConsentScene.cpp"


def load(root, name):
    with open(os.path.join(root, "content", name)) as f:
        return json.load(f)


def consent_roles(root):
    """The roles of content/ui.json whose pictures the consent scene draws."""
    path = os.path.join(root, CONSENT_SCENE)
    with open(path) as f:
        roles = re.findall(r'rolePicture\(\s*\w+(?:\.\w+)*\s*,\s*"(\w+)"\s*\)', f.read())
    if not roles:
        raise SystemExit(f"split: {path} names no picture by its role; the first pack would lack them")
    return roles


def picture_file(assets, name):
    """The file a picture name is drawn from, in the renderer's order of looking."""
    for rel in (f"pictures/{name}.svg", f"pictures/{name}.png", f"{name}.svg", f"{name}.png"):
        if os.path.isfile(os.path.join(assets, rel)):
            return rel
    return None


def board_pictures(boards, first):
    """Picture names of the boards, the first ones of each kind or the others."""
    names = []
    for kind, boards_of_kind in boards.items():
        if not isinstance(boards_of_kind, list):
            continue
        count = FIRST_BOARDS.get(kind, 0)
        chosen = boards_of_kind[:count] if first else boards_of_kind[count:]
        for board in chosen:
            for row in board.get("rows", []):
                names.extend(row.get("pictures", []))
    return names


def strings_in(value):
    """Every string inside a JSON value: the side games name their pictures in many shapes."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings_in(v)
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings_in(v)


def clip_file(assets, clip):
    for ext in (".ogg", ".wav"):
        rel = f"audio/{clip}{ext}"
        if os.path.isfile(os.path.join(assets, rel)):
            return rel
    return None


def split(root):
    """(first files, parts): paths under assets/; parts as (name, [paths]) in streaming order."""
    assets = os.path.join(root, "assets")
    every = []
    real = os.path.realpath(assets)
    for folder, dirs, files in os.walk(assets):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith(SKIPPED):
                path = os.path.join(folder, f)
                # The pack holds copies, not links: one that leads out of assets/ is refused
                # here, as the game refuses it on the desktop.
                target = os.path.realpath(path)
                if os.path.commonpath([real, target]) != real:
                    raise SystemExit(f"split: {path}: refused: it leads outside the assets folder (to {target})")
                every.append(os.path.relpath(path, assets).replace(os.sep, "/"))
    left = set(every)
    first = []

    def take(rel, into):
        if rel in left:
            left.discard(rel)
            into.append(rel)

    ui = load(root, "ui.json")
    boards = load(root, "boards.json")
    shop = load(root, "wallpapers.json")
    pictures = ui.get("pictures", {})
    for rel in every:
        if rel.endswith(".json"):
            take(rel, first)
    for role in consent_roles(root):
        rel = picture_file(assets, pictures.get(role, role))
        if not rel:
            raise SystemExit(f"split: the consent scene's picture '{role}' has no file under assets/")
        take(rel, first)

    parts = []

    def part(name, rels):
        files = []
        for rel in rels:
            take(rel, files)
        if files:
            parts.append((name, files))

    def chunked(name, rels):
        chunk, size, n = [], 0, 0
        for rel in rels:
            if rel not in left or rel in chunk:
                continue
            chunk.append(rel)
            size += os.path.getsize(os.path.join(assets, rel))
            if size >= PART_BYTES:
                part(f"{name}{n}", chunk)
                chunk, size, n = [], 0, n + 1
        part(f"{name}{n}", chunk)

    # What the menu and the first levels need: it comes first, during the loading bar.
    menu = [rel for rel in every if rel.startswith("ui/") or rel.startswith("audio/sfx/")]
    menu += [picture_file(assets, n) for n in list(pictures.values()) + board_pictures(boards, True)]
    part("menu", [rel for rel in menu if rel])
    wallpapers = [picture_file(assets, w["image"]) for w in shop.get("wallpapers", [])]
    tracks = [clip_file(assets, t["clip"]) for t in shop.get("tracks", [])]
    # The wallpapers' small copies (the menu's house banner, the shop's previews)
    # come first: a banner slides in a few seconds after the menu shows.
    part("thumbs", [rel for rel in every if rel.startswith("wallpapers/thumbs/")])
    part("voice", [rel for rel in every if rel.startswith("audio/voice/")])
    if wallpapers and wallpapers[0]:
        part("wallpaper0", [wallpapers[0]])
    if tracks and tracks[0]:
        part("track0", [tracks[0]])
    chunked("boards", [picture_file(assets, n) for n in board_pictures(boards, False)])
    side = [picture_file(assets, s) for s in strings_in(load(root, "sidegames.json"))]
    chunked("sidegames", [rel for rel in side if rel and rel.startswith("pictures/")])
    chunked("pictures", [rel for rel in every if rel.startswith("pictures/")])
    chunked("colour", [rel for rel in every if rel.startswith("colour/")])
    for i, rel in enumerate(wallpapers[1:], 1):
        if rel:
            part(f"wallpaper{i}", [rel])
    for i, rel in enumerate(tracks[1:], 1):
        if rel:
            part(f"track{i}", [rel])
    chunked("rest", sorted(left))
    return first, parts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("out")
    parser.add_argument("--font", action="append", default=[])
    args = parser.parse_args()
    assets = os.path.join(args.root, "assets")
    first, parts = split(args.root)

    staged = os.path.join(args.out, "first")
    late = os.path.join(args.out, "late")
    for d in (staged, late):
        shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(os.path.join(args.root, "content"), os.path.join(staged, "content"),
                    ignore=shutil.ignore_patterns(*("*" + s for s in SKIPPED)))
    for rel in first:
        dest = os.path.join(staged, "assets", rel)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(os.path.join(assets, rel), dest)
    for font in args.font:
        dest = os.path.join(staged, "assets", "fonts", os.path.basename(font))
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(font, dest)

    os.makedirs(late, exist_ok=True)
    listed = []
    for name, files in parts:
        at, entries = 0, []
        with open(os.path.join(late, name + ".data"), "wb") as out:
            for rel in files:
                with open(os.path.join(assets, rel), "rb") as f:
                    data = f.read()
                out.write(data)
                entries.append([rel, at, len(data)])
                at += len(data)
        listed.append({"name": name, "files": entries})
    with open(os.path.join(args.out, "late.json"), "w") as f:
        json.dump({"parts": listed}, f, indent=1)
    late_bytes = sum(e[2] for p in listed for e in p["files"])
    print(f"split: {len(first)} files in the first pack, {sum(len(p['files']) for p in listed)} files "
          f"({late_bytes // 1024} KB) in {len(listed)} parts streamed after the first frame")
    return 0


if __name__ == "__main__":
    sys.exit(main())
