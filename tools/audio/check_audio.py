"""Checks the generated sounds by numbers and prints a table.

usage: check_audio.py ASSET_DIR

Fails (exit 1) when a file is missing, is not 44.1 kHz Ogg Vorbis, peaks at
or above -1 dBFS, has a length outside its range, or when a loop jumps at
its seam by more than a few ordinary sample steps.
"""

import math
import subprocess
import sys
from array import array
from pathlib import Path

# name -> (channels, min s, max s, loops)
EXPECTED = {}
for i in range(6):
    EXPECTED[f'music/track{i}'] = (2, 20.0, 40.0, True)
EXPECTED['sfx/button_click'] = (1, 0.03, 0.12, False)
EXPECTED['sfx/item_click'] = (1, 0.03, 0.12, False)
EXPECTED['sfx/coin_loop'] = (1, 0.3, 0.6, True)
for i in range(1, 7):
    EXPECTED[f'sfx/level_complete_{i}'] = (1, 0.1, 3.0, False)
for i in range(5):
    EXPECTED[f'voice/positive_{i}'] = (1, 0.2, 2.5, False)
for i in range(3):
    EXPECTED[f'voice/negative_{i}'] = (1, 0.2, 2.5, False)
EXPECTED['voice/win'] = (1, 0.5, 4.0, False)
EXPECTED['voice/lose'] = (1, 0.5, 4.0, False)

PEAK_LIMIT_DB = -1.0
SEAM_LIMIT = 4.0  # seam jump in units of the mean step between samples
SIZE_LIMIT = 8 * 1024 * 1024


def soxi(flag, path):
    return subprocess.run(['soxi', flag, str(path)], check=True, capture_output=True,
                          text=True).stdout.strip()


def decode(path):
    raw = subprocess.run(['sox', str(path), '-t', 's16', '-'], check=True,
                         capture_output=True).stdout
    data = array('h')
    data.frombytes(raw)
    return data


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -120.0


def seam_ratio(ch, window=256):
    """The jump from the last sample back to the first, in units of the mean
    step between neighbouring samples on either side of the seam (a loop
    that starts on a drum hit has busy edges, so a file-wide mean would not
    be fair)."""
    edge = list(ch[-window:]) + list(ch[:window])
    steps = [abs(edge[i + 1] - edge[i]) for i in range(len(edge) - 1)]
    seam = steps[window - 1]
    rest = steps[:window - 1] + steps[window:]
    return seam / max(sum(rest) / len(rest), 1.0)


def check(root):
    problems = []
    rows = []
    total = 0
    for name, (channels, lo, hi, loops) in EXPECTED.items():
        path = root / f'{name}.ogg'
        if not path.is_file():
            problems.append(f'{name}: missing')
            continue
        total += path.stat().st_size
        kind = soxi('-t', path)
        rate = int(soxi('-r', path))
        chans = int(soxi('-c', path))
        if kind != 'vorbis' or rate != 44100 or chans != channels:
            problems.append(f'{name}: {kind} {rate} Hz {chans} ch, want vorbis 44100 Hz {channels} ch')
            continue
        data = decode(path)
        per = [data[c::chans] for c in range(chans)]
        seconds = len(per[0]) / rate
        pk = max(max(abs(min(ch)), abs(max(ch))) for ch in per) / 32768.0
        rms = math.sqrt(sum(v * v for v in data) / len(data)) / 32768.0
        seam = max(seam_ratio(ch) for ch in per) if loops else None
        rows.append((name, seconds, db(pk), db(rms), seam, path.stat().st_size))
        if not lo <= seconds <= hi:
            problems.append(f'{name}: {seconds:.3f} s, want {lo}-{hi} s')
        if db(pk) >= PEAK_LIMIT_DB:
            problems.append(f'{name}: peak {db(pk):.2f} dBFS, want below {PEAK_LIMIT_DB}')
        if seam is not None and seam > SEAM_LIMIT:
            problems.append(f'{name}: loop seam jump {seam:.2f}x the mean step')
    print(f'{"file":24} {"secs":>7} {"peak dB":>8} {"RMS dB":>7} {"seam":>6} {"KiB":>6}')
    for name, secs, pk, rms, seam, size in rows:
        seam_txt = f'{seam:6.2f}' if seam is not None else '     -'
        print(f'{name:24} {secs:7.3f} {pk:8.2f} {rms:7.2f} {seam_txt} {size // 1024:6d}')
    print(f'total {total / 1024 / 1024:.2f} MiB')
    if total > SIZE_LIMIT:
        problems.append(f'total size {total} bytes, want at most {SIZE_LIMIT}')
    return problems


def main():
    problems = check(Path(sys.argv[1]))
    for p in problems:
        print('FAIL', p, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
