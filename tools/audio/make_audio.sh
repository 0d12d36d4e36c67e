#!/usr/bin/env bash
# Regenerates every sound of the game into assets/audio/.
#
# Needs these Debian packages (nothing is installed by this script):
#   python3 sox libsox-fmt-all vorbis-tools festival festvox-us-slt-hts
#
# Output is the same from run to run: the synthesiser uses fixed seeds,
# sox runs in repeatable mode and oggenc gets a fixed stream serial.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dest="$(cd "$here/../.." && pwd)/assets/audio"

missing=()
for tool in python3 sox soxi oggenc text2wave; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ! -d /usr/share/festival/voices/us/cmu_us_slt_arctic_hts ]; then
    missing+=("festvox-us-slt-hts voice")
fi
if ! sox -h 2>/dev/null | grep -qw vorbis; then
    missing+=("sox Ogg Vorbis support (libsox-fmt-all)")
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "make_audio.sh: missing: ${missing[*]}" >&2
    echo "install: apt-get install -y python3 sox libsox-fmt-all vorbis-tools festival festvox-us-slt-hts" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/render.py" "$work/wav" "$work/out"
python3 "$here/voices.py" "$work/wav" "$work/out"
python3 "$here/check_audio.py" "$work/out"

mkdir -p "$dest"
for kind in music sfx voice; do
    rm -rf "${dest:?}/$kind"
    mv "$work/out/$kind" "$dest/$kind"
done
echo "written to $dest"
