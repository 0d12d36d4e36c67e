#!/usr/bin/env bash
# Installs what the web build and its browser test need on top of tools/setup.sh:
# Debian's emscripten, the host tools the library sources need to build, fontTools
# (the web build cuts its fonts to the characters the game draws), and
# Debian's chromium with the Node modules that drive it, and Debian's nginx that serves
# the build to it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
packages=(emscripten dpkg-dev tcl chromium python3 python3-fonttools brotli gzip nginx libnginx-mod-http-brotli-static)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "web setup: missing packages: ${missing[*]}; run as root or install sudo" >&2
    exit 1
  fi
  echo "web setup: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "web setup: system packages present"
fi
