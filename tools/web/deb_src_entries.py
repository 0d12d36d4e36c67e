#!/usr/bin/env python3
"""Prints one-line deb-src entries for the Debian archives that the machine's
apt sources already use (both the one-line and the deb822 forms), so source
packages come from the same archive as the installed binaries."""
import glob
import re

ARCHIVE = re.compile(r"^https?://[^ ]*/debian(-security)?/?$")


def one_line(path):
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.+)$", line)
        if m and ARCHIVE.match(m.group(2)):
            yield f"deb-src {m.group(1) or ''}{m.group(2)} {m.group(3)} {m.group(4)}"


def deb822(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line or line[0].isspace():
                continue
            k, v = line.split(":", 1)
            fields[k.strip().lower()] = v.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        opts = f"[signed-by={fields['signed-by']}] " if fields.get("signed-by", "").startswith("/") else ""
        for uri in fields.get("uris", "").split():
            if not ARCHIVE.match(uri):
                continue
            for suite in fields.get("suites", "").split():
                yield f"deb-src {opts}{uri} {suite} {fields.get('components', 'main')}"


entries = []
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        entries += one_line(path)
    except OSError:
        pass
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    entries += deb822(path)
for e in dict.fromkeys(entries):
    print(e)
