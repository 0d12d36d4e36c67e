"""Spoken praise and win/lose lines, made with festival's CMU SLT voice.

usage: voices.py WORK_DIR OUT_DIR

The raw speech is cleaned with sox: silence trimmed, lifted a little in
pitch so it sounds brighter, a small room added, peaks set to -3 dBFS and
short fades so nothing clicks.
"""

import subprocess
import sys
from pathlib import Path

LINES = {
    'positive_0': 'Great!',
    'positive_1': 'Awesome!',
    'positive_2': 'Well done!',
    'positive_3': 'Super!',
    'positive_4': 'Excellent!',
    'negative_0': 'Oops!',
    'negative_1': 'Try again!',
    'negative_2': 'Not quite!',
    'win': 'You win! Fantastic!',
    'lose': "Oh no! Let's try again.",
}

VOICE = '(voice_cmu_us_slt_arctic_hts)'
TRIM = ['silence', '1', '0.005', '-55d']


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def make(name, text, work, out, serial):
    txt = work / f'{name}.txt'
    raw = work / f'{name}_raw.wav'
    clean = work / f'{name}.wav'
    txt.write_text(text + '\n')
    run(['text2wave', '-eval', VOICE, '-o', str(raw), str(txt)])
    run(['sox', '-R', str(raw), '-c', '1', '-b', '16', str(clean),
         'highpass', '90',
         *TRIM, 'reverse', *TRIM, 'reverse',
         'pitch', '150',
         # A touch slower than the voice's default, easier for young players.
         'tempo', '-s', '0.9',
         'rate', '-v', '44100',
         'pad', '0.01', '0.3',
         'reverb', '18', '60', '25', '0', '0', '-10',
         # Trimming and fading the end runs on the reversed sound, where
         # its length is known.
         'reverse', 'silence', '1', '0.005', '-60d', 'fade', 'q', '0.08', 'reverse',
         'fade', 'q', '0.008',
         'gain', '-n', '-3'])
    dest = out / 'voice' / f'{name}.ogg'
    dest.parent.mkdir(parents=True, exist_ok=True)
    run(['oggenc', '-Q', '-q', '4', '--serial', str(serial), '-o', str(dest), str(clean)])


def main():
    work = Path(sys.argv[1])
    out = Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    for k, (name, text) in enumerate(LINES.items()):
        make(name, text, work, out, 300 + k)
        print(f'voice/{name}: "{text}"')


if __name__ == '__main__':
    main()
