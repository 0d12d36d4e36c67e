"""Renders every music loop and effect and encodes them to Ogg Vorbis.

usage: render.py WORK_DIR OUT_DIR

WORK_DIR receives the intermediate WAVs; OUT_DIR gets music/ and sfx/.
"""

import shlex
import subprocess
import sys
from multiprocessing import Pool
from pathlib import Path

from synth import SR, fade_edges, write_wav
import effects
import tracks

MUSIC_PEAK_DB = -1.5
MUSIC_RMS_DB = -15.0
# 2:1 above -12 dBFS, 1 ms attack, 2 ms look-ahead.
LIMITER = ['0.001,0.1', '3:-60,-60,-12,-12,0,-6', '0', '-90', '0.002']
OGG_QUALITY = '4'


def run(cmd):
    subprocess.run(cmd, check=True)


def level_db(wav):
    """Overall peak and RMS level in dBFS, as sox measures them."""
    text = subprocess.run(['sox', str(wav), '-n', 'stats'], check=True, capture_output=True,
                          text=True).stderr
    vals = {}
    for line in text.splitlines():
        for key in ('Pk lev dB', 'RMS lev dB'):
            if line.startswith(key):
                vals[key] = float(line.split()[3])
    return vals['Pk lev dB'], vals['RMS lev dB']


def encode(wav, ogg, serial):
    # A fixed serial keeps the output byte-identical from run to run.
    ogg.parent.mkdir(parents=True, exist_ok=True)
    run(['oggenc', '-Q', '-q', OGG_QUALITY, '--serial', str(serial), '-o', str(ogg), str(wav)])


def render_track(job):
    index, work, out = job
    song = tracks.TRACKS[index]()
    dry, send = song.render()
    n = song.n
    dry_wav = work / f'track{index}_dry.wav'
    send_wav = work / f'track{index}_send.wav'
    gain = write_wav(dry_wav, dry, target_peak=0.45)
    write_wav(send_wav, send, gain=gain)
    full = work / f'track{index}_full.wav'
    mixed = work / f'track{index}.wav'
    # Reverb has memory, so it runs over three copies of the loop and the
    # third is kept: its start already holds the tail of the copy before,
    # exactly as the player hears it on every repeat. The limiter (fast
    # compand with a little look-ahead) works on the copies for the same
    # reason and tames the mallet peaks so the loop can sit at a normal level.
    wet = (f'|sox -R {shlex.quote(str(send_wav))} -p repeat 2 '
           f'reverb -w 55 45 85 100 12 0')
    dry3 = f'|sox -R {shlex.quote(str(dry_wav))} -p repeat 2'
    run(['sox', '-R', '-m', '-v', '1', dry3, '-v', '1', wet, '-e', 'floating-point', '-b', '32',
         str(full), 'gain', '-n', '-1', 'compand', *LIMITER, 'trim', f'{2 * n}s', f'{n}s'])
    pk, rms = level_db(full)
    gain = min(MUSIC_PEAK_DB - pk, MUSIC_RMS_DB - rms)
    run(['sox', '-R', str(full), '-b', '16', str(mixed), 'gain', f'{gain:.3f}'])
    encode(mixed, out / 'music' / f'track{index}.ogg', 100 + index)
    return f'music/track{index}: {n / SR:.3f} s, {song.bars} bars'


def render_effect(job):
    name, work, out, serial = job
    maker, peak_db, loops = effects.EFFECTS[name]
    buf = maker()
    if not loops:
        fade_edges(buf, 0.0005, min(0.06, len(buf) / SR * 0.25))
    wav = work / f'{name}.wav'
    write_wav(wav, [buf], target_peak=10 ** (peak_db / 20.0))
    encode(wav, out / 'sfx' / f'{name}.ogg', serial)
    return f'sfx/{name}: {len(buf) / SR:.3f} s'


def main():
    work = Path(sys.argv[1])
    out = Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    jobs_t = [(i, work, out) for i in range(len(tracks.TRACKS))]
    jobs_e = [(name, work, out, 200 + k) for k, name in enumerate(effects.EFFECTS)]
    with Pool() as pool:
        res_e = pool.map_async(render_effect, jobs_e)
        res_t = pool.map_async(render_track, jobs_t, chunksize=1)
        for line in res_e.get() + res_t.get():
            print(line)


if __name__ == '__main__':
    main()
