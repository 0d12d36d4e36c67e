#!/usr/bin/env python3
"""Lists where a WebAssembly file's code goes: its biggest functions and the
code by library, from the code section and the function names (a build linked
with --profiling-funcs keeps them).

Usage: wasm_sizes.py FILE.wasm [--top N]
"""
import argparse
import re
import sys
from collections import defaultdict


def leb(data, at):
    result = shift = 0
    while True:
        b = data[at]
        at += 1
        result |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return result, at


def sections(data):
    if data[:4] != b"\0asm":
        raise SystemExit("wasm_sizes: not a WebAssembly file")
    at = 8
    while at < len(data):
        kind = data[at]
        size, at = leb(data, at + 1)
        yield kind, data[at : at + size]
        at += size


def imported_functions(body):
    count, at = leb(body, 0)
    functions = 0
    for _ in range(count):
        for _ in range(2):  # module and field names
            n, at = leb(body, at)
            at += n
        kind = body[at]
        at += 1
        if kind == 0:  # function: a type index
            _, at = leb(body, at)
            functions += 1
        elif kind == 1:  # table: element type and limits
            at += 1
            flags, at = leb(body, at)
            _, at = leb(body, at)
            if flags & 1:
                _, at = leb(body, at)
        elif kind == 2:  # memory: limits
            flags, at = leb(body, at)
            _, at = leb(body, at)
            if flags & 1:
                _, at = leb(body, at)
        elif kind == 3:  # global: type and mutability
            at += 2
        elif kind == 4:  # tag
            at += 1
            _, at = leb(body, at)
    return functions


def function_names(body):
    at, names = 0, {}
    name_len, at = leb(body, at)
    if body[at : at + name_len] != b"name":
        return names
    at += name_len
    while at < len(body):
        sub = body[at]
        size, at = leb(body, at + 1)
        end = at + size
        if sub == 1:
            count, p = leb(body, at)
            for _ in range(count):
                index, p = leb(body, p)
                n, p = leb(body, p)
                names[index] = body[p : p + n].decode("utf-8", "replace")
                p += n
        at = end
    return names


# Where a function comes from, by its name: the first pattern that matches.
LIBRARIES = [
    ("sqlite", r"^(sqlite3|_?sqlite|vdbe|btree|pager|yy|fts|json|rtree|whereLoop|pcache|unixm?)", re.I),
    ("freetype", r"^(FT_|ft_|tt_|TT_|cff_|CFF_|ps_|PS_|t1_|T1_|af_|sfnt_|pfr_|bdf_|pcf_|woff|Gray|gray_|psh_|psaux|t42_|cid_|winfnt|ftc_)", 0),
    ("sdl2_ttf", r"^(TTF_|ttf_)", 0),
    ("sdl2_image", r"^(IMG_|stbi|nsvg|img_)", 0),
    ("sdl2_mixer", r"^(Mix_|stb_vorbis|music_|mix_|MIX_|vorbis|OGG_|WAV_)", 0),
    ("sdl2", r"^(SDL_|Emscripten_|GLES2_|SW_|Blit|SDL|blit|Emscripten|GL_)", 0),
    ("json", r"nlohmann", 0),
    ("c++ library", r"^(std::|__cxx|__cxa|__gxx|operator new|operator delete|void std::|bool std::|__cxxabiv1|__dynamic_cast)", 0),
    ("c library", r"^(__|[a-z_0-9]+$)", 0),
]


def library(name):
    for label, pattern, flags in LIBRARIES:
        if re.search(pattern, name, flags):
            return label
    if re.search(r"(^|[^a-z])(engine|scenes|modes|platform|game|app|ui|content|services)::", name):
        return "game"
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("wasm")
    parser.add_argument("--top", type=int, default=40)
    args = parser.parse_args()
    data = open(args.wasm, "rb").read()
    imports, bodies, names = 0, [], {}
    for kind, body in sections(data):
        if kind == 2:
            imports = imported_functions(body)
        elif kind == 10:
            count, at = leb(body, 0)
            for _ in range(count):
                size, at = leb(body, at)
                bodies.append(size)
                at += size
        elif kind == 0:
            names.update(function_names(body))
    if not names:
        print("wasm_sizes: no function names: link with --profiling-funcs", file=sys.stderr)
    total = sum(bodies)
    rows = [(size, names.get(imports + i, f"function {imports + i}")) for i, size in enumerate(bodies)]
    by_library = defaultdict(lambda: [0, 0])
    for size, name in rows:
        entry = by_library[library(name)]
        entry[0] += size
        entry[1] += 1
    print(f"code: {total} bytes in {len(bodies)} functions (file {len(data)} bytes)")
    for label, (size, count) in sorted(by_library.items(), key=lambda kv: -kv[1][0]):
        print(f"  {label:14} {size:9} bytes {100 * size / total:5.1f}%  {count} functions")
    print(f"biggest {args.top}:")
    for size, name in sorted(rows, reverse=True)[: args.top]:
        print(f"  {size:8} {name[:150]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
