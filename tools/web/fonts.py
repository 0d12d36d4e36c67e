#!/usr/bin/env python3
"""Cuts the fonts the web build ships down to the characters the game can ever
draw, and fails the build when a text the game shows is not covered.

The characters: Latin-1 (printable ASCII and U+00A0 to U+00FF, which covers the
digits, the punctuation and numbers the game formats, with a margin), and every
character of the texts the game and its page show: the strings in content/*.json,
the string literals of the game's code (C++ escapes such as "\\xC3\\x97" decoded)
and the texts of the web page (platform/web/page/*.html, *.js). The reminders'
texts are shown by the system's notification service in its own font, and
platform/services speaks to such services (the notifier, the analytics outbox),
so notifications/ and platform/services/ are left out.

The cut keeps the fonts' hinting instructions (FreeType hints with them) and
their layout features (the browser kerns the page's texts with GPOS). Then each
cut font is read back: a character of a text that it cannot draw fails the build,
naming the character and where it is used.

Usage: fonts.py SOURCE_ROOT OUT_DIR FONT [FONT ...]
  writes OUT_DIR/<font's file name> for each FONT
"""
import argparse
import json
import os
import re
import sys

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
except ImportError:  # another python3 first on PATH: Debian's has python3-fonttools
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise SystemExit("fonts: fontTools is missing (apt-get install python3-fonttools)")

# The folders of the game's code whose strings may be drawn.
CODE_DIRS = ["ads", "app", "connect", "engine", "level", "loaders", "menu", "modes", "platform", "scenes", "state", "ui"]
SKIPPED_DIRS = {os.path.join("platform", "services")}
PAGE_DIR = os.path.join("platform", "web", "page")
MARGIN = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))

# A C++ string literal (with an optional encoding prefix), a character literal, or a comment.
TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/|(?:u8|u|U|L)?R"([^(\s]*)\((.*?)\)\1"|(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"|\'(?:[^\'\\\n]|\\.)*\'',
    re.S,
)
ESCAPE = re.compile(r"\\(x[0-9a-fA-F]+|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{1,3}|.)", re.S)
SIMPLE = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11, "0": 0}


def decode_literal(body):
    """The text of a C++ literal's body: escapes to bytes (\\x, octal) or code points
    (\\u, \\U), the bytes read as UTF-8 as the game's texts are; None for bytes
    that are no UTF-8."""
    out = bytearray()
    at = 0
    for m in ESCAPE.finditer(body):
        out += body[at : m.start()].encode()
        e = m.group(1)
        if e[0] == "x":
            out.append(int(e[1:], 16) & 0xFF)
        elif e[0] in "uU":
            out += chr(int(e[1:], 16)).encode()
        elif e[0] in "01234567":
            out.append(int(e, 8) & 0xFF)
        elif e in SIMPLE:
            out.append(SIMPLE[e])
        else:  # \" \' \\ \? and the like: the character itself
            out += e.encode()
        at = m.end()
    out += body[at:].encode()
    try:
        return out.decode("utf-8")
    except UnicodeDecodeError:
        return None  # bytes such as a file's signature, not a text


def code_texts(path, rel):
    """(text, where) for each string literal of a C++ file."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    for m in TOKEN.finditer(source):
        if m.group(2) is not None:
            text = m.group(2)
        elif m.group(3) is not None:
            text = decode_literal(m.group(3))
        else:
            continue
        if text is None:
            continue
        yield text, f"{rel}:{source.count(chr(10), 0, m.start()) + 1}"


def json_strings(value, where):
    if isinstance(value, str):
        yield value, where
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from json_strings(v, f"{where}[{i}]")
    elif isinstance(value, dict):
        for k, v in value.items():
            yield from json_strings(v, f"{where}.{k}")


def texts(root):
    """(text, where) for every text the game or its page may show."""
    content = os.path.join(root, "content")
    for name in sorted(os.listdir(content)):
        if name.endswith(".json"):
            with open(os.path.join(content, name), encoding="utf-8") as f:
                yield from json_strings(json.load(f), f"content/{name}")
    for d in CODE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, d)):
            dirs[:] = sorted(x for x in dirs if os.path.relpath(os.path.join(folder, x), root) not in SKIPPED_DIRS)
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(folder, name)
                    yield from code_texts(path, os.path.relpath(path, root))
    page = os.path.join(root, PAGE_DIR)
    for name in sorted(os.listdir(page)):
        if name.endswith((".html", ".js")):
            with open(os.path.join(page, name), encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    yield line, f"{PAGE_DIR}/{name}:{n}"


def drawn(text):
    """The characters of a text that a font would have to draw (no controls)."""
    return {ord(c) for c in text if ord(c) >= 0x20 and c not in "\x7f\u200b\u200c\u200d\ufeff"}


def needed(root):
    """{code point: first place it is used} over every text, beyond the margin."""
    used = {}
    for text, where in texts(root):
        for c in drawn(text):
            if c not in MARGIN:
                used.setdefault(c, where)
    return used


def cut(source, dest, codepoints):
    options = subset.Options()
    options.layout_features = ["*"]  # keep kerning and the rest the browser may apply
    options.hinting = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.drop_tables += ["DSIG"]  # a signature no longer matches a cut font
    font = subset.load_font(source, options)
    s = subset.Subsetter(options)
    s.populate(unicodes=sorted(codepoints))
    s.subset(font)
    subset.save_font(font, dest, options)


def uncovered(font_path, used):
    """[(code point, where)] of the characters the font cannot draw."""
    cmap = TTFont(font_path).getBestCmap()
    return [(c, where) for c, where in sorted(used.items()) if c not in cmap]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("out")
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    used = needed(args.root)
    os.makedirs(args.out, exist_ok=True)
    failed = False
    for source in args.fonts:
        dest = os.path.join(args.out, os.path.basename(source))
        cut(source, dest, MARGIN | set(used))
        for c, where in uncovered(dest, {**{m: "the Latin-1 margin" for m in MARGIN}, **used}):
            if where == "the Latin-1 margin" and c not in TTFont(source).getBestCmap():
                continue  # the full font lacks it too, and no text uses it
            print(f"fonts: {os.path.basename(source)} cannot draw U+{c:04X} '{chr(c)}', used in {where}", file=sys.stderr)
            failed = True
        print(f"fonts: {os.path.basename(source)} {os.path.getsize(source) // 1024} KB -> "
              f"{os.path.getsize(dest) // 1024} KB ({len(used)} characters beyond Latin-1)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
