#!/usr/bin/env bash
# Installs what this machine lacks to build, test and run the game, then the
# pictures. Safe to rerun: it only installs packages that are missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev nlohmann-json3-dev libdbus-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-comfortaa xvfb xauth
  python3 python3-fonttools clang-format
  dbus-daemon dbus-bin xdotool twm
  libcurl4-openssl-dev zlib1g-dev
  clickhouse-server clickhouse-client nginx openssl
  git imagemagick
)
# Node may come from elsewhere than Debian; any npm on PATH will do.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run this script as root or install sudo" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: system packages present"
fi

# The pictures come from npm; a machine without the registry can still build
# when a previous run left them in place.
if ! "$root/tools/twemoji/install_pictures.sh"; then
  if ls "$root"/assets/pictures/*.svg >/dev/null 2>&1; then
    echo "setup: warning: could not refresh the pictures; using the ones already in assets/pictures" >&2
  else
    echo "setup: the pictures could not be installed and assets/pictures is empty" >&2
    exit 1
  fi
fi
