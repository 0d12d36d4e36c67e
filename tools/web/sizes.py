#!/usr/bin/env python3
"""Prints the sizes of the web build's files, raw and compressed (gzip -9, and
brotli where the module or tool is present), as a Markdown table that it also
writes to sizes.md beside them, and fails when what a first visit downloads
before the game's first frame is over its budget once compressed (brotli, as
the host sends it; gzip where brotli cannot be measured). The parts streamed
after the first frame are not in it."""
import gzip
import os
import shutil
import subprocess
import sys

# A phone on mobile data (1.6 Mbps) gets this in about 8 s.
LIMIT = int(1.6 * 1024 * 1024)

def first_download(folder):
    """The files a first visit downloads before the game starts (site.py lists them)."""
    with open(os.path.join(folder, ".first-download")) as f:
        return [line.strip() for line in f if line.strip()]


def brotli_size(data):
    try:
        import brotli  # type: ignore

        return len(brotli.compress(data, quality=11))
    except ImportError:
        pass
    if shutil.which("brotli"):
        out = subprocess.run(["brotli", "-c", "-q", "11"], input=data, capture_output=True, check=True)
        return len(out.stdout)
    return None


def mb(n):
    return f"{n / 1048576:.2f} MB" if n is not None else "-"


def main(folder):
    rows, total = [], [0, 0, 0]
    for name in first_download(folder):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print(f"sizes: {path} is missing", file=sys.stderr)
            return 1
        data = open(path, "rb").read()
        sizes = [len(data), len(gzip.compress(data, 9)), brotli_size(data)]
        rows.append((name, sizes))
        for i, v in enumerate(sizes):
            total[i] = None if v is None or total[i] is None else total[i] + v
    table = ["| file | raw | gzip -9 | brotli -q 11 |", "|---|---|---|---|"]
    for name, (raw, gz, br) in rows + [("total", total)]:
        table.append(f"| {name} | {mb(raw)} | {mb(gz)} | {mb(br)} |")
    text = "\n".join(table) + "\n"
    print(text, end="")
    with open(os.path.join(folder, "sizes.md"), "w") as out:
        out.write(text)
    sent = total[2] if total[2] is not None else total[1]
    if sent > LIMIT:
        print(f"sizes: the first download is {sent} bytes compressed, over its budget of {LIMIT}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build-web"))
