#!/usr/bin/env bash
# make web: the game for the web in build-web/ (index.html, the game's files with
# their content's hash in their names, the service worker, manifest and icons),
# from a fresh machine.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
out=${WEB_OUT:-$root/build-web}
"$root/tools/web/setup.sh"
# shellcheck source=tools/web/env.sh
. "$root/tools/web/env.sh"
started=$SECONDS
prefix=$("$root/tools/web/build_libs.sh" | tail -n 1)
libs_done=$SECONDS
jobs=${NPROC:-$(nproc)}

mkdir -p "$out"
emcmake cmake -S "$root" -B "$out/.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DPICTOLINK_WEB_LIBS="$prefix" -DPICTOLINK_WEB_OUT="$out/.cmake/game" >"$out/.cmake.log" 2>&1 || {
  cat "$out/.cmake.log" >&2
  exit 1
}
cmake --build "$out/.cmake" -j"$jobs"
python3 "$root/tools/web/site.py" "$out/.cmake/game" "$out"
echo "web: libraries $((libs_done - started)) s, game $((SECONDS - libs_done)) s, on $jobs jobs"
echo "web: sizes of the first download (also in $out/sizes.md):"
python3 "$root/tools/web/sizes.py" "$out"
