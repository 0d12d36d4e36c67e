#!/bin/sh
# Regenerates assets/wallpapers/wp0.png ... wp9.png. Needs only python3.
# Pass --sheet /tmp/wallpapers_sheet.png to also write a preview contact sheet.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
PYTHONDONTWRITEBYTECODE=1 exec python3 "$here/make_wallpapers.py" --out "$here/../../assets/wallpapers" "$@"
