#!/usr/bin/env python3
"""Makes the served folder of the web build from the game's files (index.js,
index.wasm, index.data as emscripten wrote them, and the parts that the page
streams after the first frame, late.json and late/, as split_assets.py wrote
them) and the page's own files in platform/web/page/.

Every file the page loads by name gets its content's hash in its name
(index.3f2a9c1b0d4e.wasm), so a host may keep them for a year; index.html,
sw.js, the manifest and the icons keep their names. The version, a hash over
all of it, is written into index.html and sw.js: the service worker keeps one
version whole and switches to the next at a start. Text and binary files get
.gz and .br companions for hosts that serve them precompressed.

Usage: site.py GAME_DIR OUT_DIR [--stamp TEXT] [--uncompressed]
  --stamp: a release name, mixed into the version; --uncompressed: no .br and .gz
"""
import argparse
import gzip
import hashlib
import html
import json
import os
import shutil
import subprocess
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.path.join(ROOT, "platform", "web", "page")
FONT_DIRS = [os.path.join(ROOT, "assets", "fonts"), "/usr/share/fonts/truetype/comfortaa"]
ICONS = ["icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"]
COMPRESSED = (".html", ".js", ".css", ".wasm", ".data", ".webmanifest", ".ttf", ".json")



def collector_origin():
    """The origin the game posts play events to (content/analytics.json), or ''."""
    try:
        with open(os.path.join(ROOT, "content", "analytics.json")) as f:
            url = json.load(f).get("collectorUrl", "")
    except (OSError, ValueError):
        return ""
    parts = urllib.parse.urlsplit(url)
    return f"{parts.scheme}://{parts.netloc}" if parts.scheme == "https" and parts.netloc else ""


def policy():
    """The page's policy: scripts only from this site (WebAssembly compiled, never
    eval); connections to this site and the analytics collector."""
    connect = " ".join(["connect-src 'self'"] + ([collector_origin()] if collector_origin() else []))
    return "; ".join(
        [
            "default-src 'self'",
            "script-src 'self' 'wasm-unsafe-eval'",
            "style-src 'self'",
            "img-src 'self' data: blob:",
            "font-src 'self'",
            connect,
            "worker-src 'self'",
            "manifest-src 'self'",
            "object-src 'none'",
            "base-uri 'none'",
            "form-action 'none'",
        ]
    )


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def hashed(name, data):
    stem, dot, ext = name.rpartition(".")
    return f"{stem}.{digest(data)}.{ext}"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def font(game):
    """The page's bold font: the cut one the build made (fonts.py), else the full one."""
    for d in [os.path.join(game, "fonts")] + FONT_DIRS:
        p = os.path.join(d, "Comfortaa-Bold.ttf")
        if os.path.exists(p):
            return p
    raise SystemExit("site: Comfortaa-Bold.ttf not found in " + ", ".join(FONT_DIRS))


def brotli(data):
    if not shutil.which("brotli"):
        return None
    return subprocess.run(["brotli", "-c", "-q", "11"], input=data, capture_output=True, check=True).stdout


def build(game, out, stamp="", compress=True):
    files = {}  # served name -> bytes
    renamed = {}  # name the page asks for -> served name
    for name in ["index.js", "index.wasm", "index.data"]:
        data = read(os.path.join(game, name))
        renamed[name] = hashed(name, data)
        files[renamed[name]] = data
    # The parts streamed after the first frame (split_assets.py), in their order.
    late = {"parts": []}
    late_list = os.path.join(game, "late.json")
    if os.path.exists(late_list):
        with open(late_list) as f:
            for part in json.load(f)["parts"]:
                data = read(os.path.join(game, "late", part["name"] + ".data"))
                served = hashed("late-" + part["name"] + ".data", data)
                files[served] = data
                late["parts"].append({"url": served, "files": part["files"]})
    ttf = read(font(game))
    renamed["Comfortaa-Bold.ttf"] = hashed("Comfortaa-Bold.ttf", ttf)
    files[renamed["Comfortaa-Bold.ttf"]] = ttf
    css = read(os.path.join(PAGE, "page.css")).replace(b"@Comfortaa-Bold.ttf@", renamed["Comfortaa-Bold.ttf"].encode())
    renamed["page.css"] = hashed("page.css", css)
    files[renamed["page.css"]] = css
    js = read(os.path.join(PAGE, "page.js"))
    if stamp:
        js += f"// release {stamp}\n".encode()
    renamed["page.js"] = hashed("page.js", js)
    files[renamed["page.js"]] = js
    files["manifest.webmanifest"] = read(os.path.join(PAGE, "manifest.webmanifest"))
    for icon in ICONS:
        files[icon] = read(os.path.join(PAGE, "icons", icon))

    page = read(os.path.join(PAGE, "index.html")).decode()
    sw = read(os.path.join(PAGE, "sw.js")).decode()
    version = digest(
        "".join(sorted(n + digest(d) for n, d in files.items())).encode() + page.encode() + sw.encode()
    )
    game_files = {k: v for k, v in renamed.items() if k in ("index.js", "index.wasm", "index.data", "Comfortaa-Bold.ttf")}
    page = (
        page.replace("@CSP@", policy())
        .replace("@VERSION@", version)
        .replace("@page.css@", renamed["page.css"])
        .replace("@page.js@", renamed["page.js"])
        # Fetched from the start, beside the page's script, rather than one after the other.
        .replace("@index.js@", renamed["index.js"])
        .replace("@index.wasm@", renamed["index.wasm"])
        .replace("@index.data@", renamed["index.data"])
        .replace("@FILES@", html.escape(json.dumps(game_files, separators=(",", ":")), quote=True))
        .replace("@LATE@", html.escape(json.dumps(late, separators=(",", ":")), quote=True))
    )
    files["index.html"] = page.encode()
    precache = ["index.html"] + sorted(n for n in files if n != "index.html")
    files["sw.js"] = (
        sw.replace("@VERSION@", version).replace("@PRECACHE@", json.dumps(precache, indent=2)).encode()
    )

    # Only what this version serves: older hashed files and companions go.
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        path = os.path.join(out, name)
        if not name.startswith(".") and os.path.isfile(path):
            os.remove(path)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        if compress and name.endswith(COMPRESSED):
            # Only where it saves something: a part of wallpapers or music is compressed already.
            gz = gzip.compress(data, 9, mtime=0)
            if len(gz) < 0.95 * len(data):
                with open(os.path.join(out, name + ".gz"), "wb") as f:
                    f.write(gz)
            br = brotli(data)
            if br is not None and len(br) < 0.95 * len(data):
                with open(os.path.join(out, name + ".br"), "wb") as f:
                    f.write(br)
    # What the page loads before the first frame (the font once, for the page and the game).
    first = ["index.html", renamed["page.js"], renamed["page.css"]] + list(game_files.values())
    with open(os.path.join(out, ".first-download"), "w") as f:
        f.write("\n".join(first) + "\n")
    print(f"site: version {version}, {len(files)} files in {out}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("out")
    parser.add_argument("--stamp", default="")
    parser.add_argument("--uncompressed", action="store_true")
    args = parser.parse_args()
    build(args.game, args.out, args.stamp, not args.uncompressed)
