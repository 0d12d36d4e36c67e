"""The six background loops.

Each loop is a whole number of bars; every note is mixed with wrap-around,
so tails of the last bar ring on into the first and the loop point is
inaudible. Melodies are generated from a fixed seed per track: a phrase of
four bars is drawn, repeated over the next chords with its strong beats
moved onto the new chord tones, and a contrasting phrase fills the middle.
"""

import math
import random

import instruments as ins
from synth import SR, mix_into, zeros

MAJOR = [0, 2, 4, 5, 7, 9, 11]
PENTA = {0, 1, 2, 4, 5}  # degrees of the major pentatonic: no clashes with the chords


def deg_midi(root, deg):
    return root + 12 * (deg // 7) + MAJOR[deg % 7]


def chord_tones(chord):
    return {chord % 7, (chord + 2) % 7, (chord + 4) % 7}


class Song:
    def __init__(self, bpm, beats, bars, seed, swing=0.0):
        self.spb = 60.0 / bpm
        self.beats = beats
        self.bars = bars
        self.swing = swing
        self.n = round(bars * beats * self.spb * SR)
        self.rng = random.Random(seed)
        self.buses = {}

    def bus(self, name, pan=0.0, send=0.2, gain=1.0):
        self.buses[name] = [zeros(self.n), pan, send, gain]

    def at(self, bar, beat):
        frac = beat % 1.0
        if self.swing and abs(frac - 0.5) < 1e-9:
            beat += self.swing * 0.5
        return (bar * self.beats + beat) * self.spb

    def play(self, bus, seg, bar, beat, vel=1.0, loose=0.004):
        t = self.at(bar, beat) + self.rng.uniform(-loose, loose)
        v = vel * self.rng.uniform(0.92, 1.0)
        mix_into(self.buses[bus][0], seg, int(round(t * SR)), v)

    def drums(self, bus, voice, pattern, bars=None, vel=1.0, variants=3):
        """pattern: one character per step of the bar ('X' accent, 'x' normal,
        'o' ghost, '.' rest)."""
        steps = len(pattern)
        levels = {'X': 1.0, 'x': 0.7, 'o': 0.35}
        for bar in (bars if bars is not None else range(self.bars)):
            for s, ch in enumerate(pattern):
                if ch in levels:
                    beat = s * self.beats / steps
                    self.play(bus, voice(self.rng.randrange(variants)), bar, beat,
                              vel * levels[ch], loose=0.002)

    def render(self):
        """Returns the dry stereo mix and the stereo reverb send."""
        dry = [zeros(self.n), zeros(self.n)]
        send = [zeros(self.n), zeros(self.n)]
        for buf, pan, snd, gain in self.buses.values():
            angle = (pan + 1.0) * math.pi / 4.0
            gl, gr = math.cos(angle) * gain, math.sin(angle) * gain
            for ch, g in ((0, gl), (1, gr)):
                mix_into(dry[ch], buf, 0, g, wrap=False)
                if snd:
                    mix_into(send[ch], buf, 0, g * snd, wrap=False)
        return dry, send


def melody_phrase(rng, chords, templates, beats, lo, hi, start):
    """One phrase: a list of (bar offset, beat, length, degree)."""
    notes = []
    deg = start
    for bi, chord in enumerate(chords):
        tones = chord_tones(chord)
        for beat, length in rng.choice(templates):
            strong = beat == 0 or (beats == 4 and beat == 2) or length >= 1.5
            if strong:
                target = deg + rng.choice([-2, -1, 0, 1, 2])
                cands = [d for d in range(lo, hi + 1) if d % 7 in tones]
                deg = min(cands, key=lambda d: (abs(d - target), d))
            else:
                step = rng.choice([-2, -1, -1, 1, 1, 2])
                nd = deg + step
                if nd % 7 not in PENTA:
                    nd += 1 if step > 0 else -1
                if nd > hi or nd < lo:
                    nd = deg - step
                    if nd % 7 not in PENTA:
                        nd += -1 if step > 0 else 1
                deg = max(lo, min(hi, nd))
            notes.append([bi, beat, length, deg])
    # End the phrase on a chord tone so it sounds finished.
    last = notes[-1]
    tones = chord_tones(chords[-1])
    cands = [d for d in range(lo, hi + 1) if d % 7 in tones]
    last[3] = min(cands, key=lambda d: abs(d - last[3]))
    return notes


def fit_to_chords(phrase, chords, lo, hi):
    """Reuses a phrase over other chords: strong notes move to the nearest
    chord tone of their new bar."""
    out = []
    for bi, beat, length, deg in phrase:
        tones = chord_tones(chords[bi])
        if beat == 0 or length >= 1.5:
            cands = [d for d in range(lo, hi + 1) if d % 7 in tones]
            deg = min(cands, key=lambda d: (abs(d - deg), d))
        out.append([bi, beat, length, deg])
    return out


def build_melody(song, prog, templates, lo, hi, form):
    """form: a string of phrase letters, one per four bars ('A', 'a' = A
    with a fresh last bar, 'B', ...)."""
    rng = song.rng
    beats = song.beats
    phrases = {}
    melody = []
    for pi, letter in enumerate(form):
        chords = [prog[(pi * 4 + b) % len(prog)] for b in range(4)]
        key = letter.upper()
        if key not in phrases:
            phrases[key] = melody_phrase(rng, chords, templates, beats, lo, hi, lo + 4)
            ph = phrases[key]
        else:
            ph = fit_to_chords(phrases[key], chords, lo, hi)
            if letter.islower():
                fresh = melody_phrase(rng, chords[3:], templates, beats, lo, hi, ph[-1][3])
                ph = [n for n in ph if n[0] < 3] + [[3, b, l, d] for _, b, l, d in fresh]
        for bi, beat, length, deg in ph:
            melody.append((pi * 4 + bi, beat, length, deg))
    return melody


def pad_chords(song, prog, root, bus_l, bus_r, vel, low=55, add9=False, overlap=0.9):
    dur = song.beats * song.spb + overlap
    for bar in range(song.bars):
        chord = prog[bar % len(prog)]
        degs = [chord, chord + 2, chord + 4] + ([chord + 8] if add9 else [])
        notes = []
        for d in degs:
            m = deg_midi(root, d)
            while m < low:
                m += 12
            while m >= low + 12 + (5 if add9 else 0):
                m -= 12
            notes.append(m)
        for m in notes:
            song.play(bus_l, ins.pad(m, round(dur, 3), -6.0, 0.0), bar, 0, vel, loose=0.0)
            song.play(bus_r, ins.pad(m, round(dur, 3), 6.0, 1.3), bar, 0, vel, loose=0.0)


def bass_line(song, prog, root, pattern, voice, vel, octave=-2):
    """pattern: (beat, chord step, octave shift) per bar; chord step 0/2/4
    is root/third/fifth in scale degrees."""
    for bar in range(song.bars):
        chord = prog[bar % len(prog)]
        for beat, step, octv in pattern:
            m = deg_midi(root, chord + step) + 12 * (octave + octv)
            song.play('bass', voice(m), bar, beat, vel)


def arpeggio(song, prog, root, bus, voice, order, step_beats, vel, base=60):
    for bar in range(song.bars):
        chord = prog[bar % len(prog)]
        tones = []
        for d in (chord, chord + 2, chord + 4, chord + 7, chord + 9):
            m = deg_midi(root, d)
            while m < base:
                m += 12
            while m >= base + 12:
                m -= 12
            tones.append(m)
        tones = sorted(set(tones))
        tones += [t + 12 for t in tones]
        for i, idx in enumerate(order):
            beat = i * step_beats
            if beat >= song.beats:
                break
            accent = 1.0 if beat % 1.0 == 0 else 0.8
            song.play(bus, voice(tones[idx % len(tones)]), bar, beat, vel * accent)


def play_melody(song, melody, root, bus, voice, vel, shift=0, sustained=False):
    for bar, beat, length, deg in melody:
        m = deg_midi(root, deg) + shift
        if sustained:
            seg = voice(m, round(length * song.spb * 0.95, 3))
        else:
            seg = voice(m)
        accent = 1.0 if beat == 0 else 0.85
        song.play(bus, seg, bar, beat, vel * accent)


T44 = [
    [(0, 1), (1, 1), (2, 1.5), (3.5, 0.5)],
    [(0, 0.5), (0.5, 0.5), (1, 1), (2, 2)],
    [(0, 1.5), (1.5, 0.5), (2, 1), (3, 1)],
    [(0, 1), (1.5, 0.5), (2, 0.5), (2.5, 0.5), (3, 1)],
    [(0, 0.5), (0.5, 0.5), (1, 0.5), (1.5, 0.5), (2, 2)],
]
T44_CALM = [
    [(0, 2), (2, 1), (3, 1)],
    [(0, 3), (3, 1)],
    [(0, 1), (1, 1), (2, 2)],
    [(0, 1.5), (1.5, 0.5), (2, 2)],
]
T34 = [
    [(0, 1), (1, 1), (2, 1)],
    [(0, 2), (2, 1)],
    [(0, 1.5), (1.5, 0.5), (2, 1)],
    [(0, 0.5), (0.5, 0.5), (1, 1), (2, 1)],
]


def track0():
    """Main menu: calm, F major, 76 bpm; pad, kalimba, a soft marimba bass."""
    s = Song(76, 4, 12, seed=1000)
    root = 65  # F
    prog = [0, 5, 3, 4]  # F Dm Bb C
    s.bus('padL', -0.6, 0.5, 0.5)
    s.bus('padR', 0.6, 0.5, 0.5)
    s.bus('lead', 0.1, 0.45, 0.9)
    s.bus('spark', -0.3, 0.6, 0.22)
    s.bus('bass', 0.0, 0.15, 0.8)
    s.bus('perc', 0.35, 0.3, 0.12)
    pad_chords(s, prog, root, 'padL', 'padR', 1.0, add9=True)
    mel = build_melody(s, prog, T44_CALM, 7, 14, 'ABa')
    play_melody(s, mel, root, 'lead', ins.kalimba, 1.0)
    for bar, beat, length, deg in mel:
        if beat == 0 and bar % 2 == 1:
            s.play('spark', ins.glock(deg_midi(root, deg) + 12), bar, beat)
    bass_line(s, prog, root, [(0, 0, 0), (2.5, 4, 0)], lambda m: ins.marimba(m, 0.5), 1.0, -1)
    s.drums('perc', ins.shaker, '....x.......x...')
    return s


def track1():
    """Cheerful marimba, C major, 112 bpm, with plucked bass and light drums."""
    s = Song(112, 4, 16, seed=1001)
    root = 60
    prog = [0, 4, 5, 3]  # C G Am F
    s.bus('lead', 0.0, 0.25, 1.0)
    s.bus('arp', -0.45, 0.3, 0.4)
    s.bus('bass', 0.0, 0.05, 0.75)
    s.bus('padL', -0.7, 0.5, 0.18)
    s.bus('padR', 0.7, 0.5, 0.18)
    s.bus('kick', 0.0, 0.0, 0.55)
    s.bus('shk', 0.4, 0.1, 0.16)
    s.bus('snap', -0.2, 0.3, 0.22)
    mel = build_melody(s, prog, T44, 7, 16, 'AaBa')
    play_melody(s, mel, root, 'lead', ins.marimba, 1.0, shift=12)
    arpeggio(s, prog, root, 'arp', ins.pluck, [0, 2, 1, 2, 0, 2, 1, 3], 0.5, 1.0, base=60)
    bass_line(s, prog, root, [(0, 0, 0), (1.5, 0, 0), (2, 4, 0), (3.5, 0, 1)],
              lambda m: ins.bass(m, 0.35), 1.0)
    pad_chords(s, prog, root, 'padL', 'padR', 1.0, low=57)
    s.drums('kick', ins.kick, 'X.......x.......')
    s.drums('shk', ins.shaker, 'x.o.x.o.x.o.x.oo')
    s.drums('snap', ins.snap, '....X.......X...')
    return s


def track2():
    """Bouncy plucks, G major, 124 bpm, glockenspiel doubling the tune."""
    s = Song(124, 4, 16, seed=1002)
    root = 67
    prog = [0, 3, 0, 4, 5, 3, 1, 4]  # G C G D Em C Am D
    s.bus('lead', 0.15, 0.3, 1.0)
    s.bus('glk', -0.35, 0.45, 0.25)
    s.bus('bass', 0.0, 0.05, 0.85)
    s.bus('comp', 0.45, 0.25, 0.35)
    s.bus('kick', 0.0, 0.0, 0.5)
    s.bus('hat', -0.3, 0.05, 0.2)
    s.bus('snap', 0.2, 0.25, 0.22)
    mel = build_melody(s, prog, T44, 2, 11, 'ABAb')
    play_melody(s, mel, root, 'lead', lambda m: ins.pluck(m, 0.4), 1.0)
    play_melody(s, mel, root, 'glk', ins.glock, 1.0, shift=12)
    bass_line(s, prog, root, [(0, 0, 0), (1, 4, 0), (2, 0, 1), (3, 4, 0)],
              lambda m: ins.marimba(m, 0.6), 1.0, -1)
    arpeggio(s, prog, root, 'comp', lambda m: ins.pluck(m, 0.25),
             [9, 0, 9, 1, 9, 2, 9, 1], 0.5, 1.0, base=55)
    s.drums('kick', ins.kick, 'X.....x...X.....')
    s.drums('hat', ins.hat, '..x...x...x...xo')
    s.drums('snap', ins.snap, '....X.......X...')
    return s


def track3():
    """A little waltz, D major, 96 bpm in three: music box over oom-pah-pah."""
    s = Song(96, 3, 16, seed=1003)
    root = 62
    prog = [0, 0, 3, 4, 0, 5, 1, 4]  # D D G A D Bm Em A
    s.bus('lead', -0.1, 0.45, 1.0)
    s.bus('bass', 0.0, 0.1, 0.8)
    s.bus('comp', 0.4, 0.3, 0.45)
    s.bus('padL', -0.7, 0.6, 0.2)
    s.bus('padR', 0.7, 0.6, 0.2)
    s.bus('wood', 0.3, 0.2, 0.18)
    s.bus('shk', -0.4, 0.1, 0.1)
    mel = build_melody(s, prog, T34, 7, 16, 'AaBa')
    play_melody(s, mel, root, 'lead', ins.music_box, 1.0, shift=12)
    for bar in range(s.bars):
        chord = prog[bar % len(prog)]
        s.play('bass', ins.marimba(deg_midi(root, chord) - 12, 0.6), bar, 0, 1.0)
        for beat in (1, 2):
            for d in (chord + 2, chord + 4):
                m = deg_midi(root, d)
                if m >= 74:
                    m -= 12
                s.play('comp', ins.marimba(m, 0.8), bar, beat, 0.7 if beat == 1 else 0.55)
    pad_chords(s, prog, root, 'padL', 'padR', 1.0, low=57)
    s.drums('wood', lambda v: ins.woodblock(84 + 5 * v), 'X...x...x...', variants=2)
    s.drums('shk', ins.shaker, '..x...x...xo')
    return s


def track4():
    """Upbeat, A major, 136 bpm: soft square lead over marimba arpeggios."""
    s = Song(136, 4, 20, seed=1004)
    root = 69
    prog = [0, 5, 3, 4]  # A F#m D E
    s.bus('lead', 0.0, 0.25, 0.55)
    s.bus('arp', 0.4, 0.3, 0.45)
    s.bus('bass', 0.0, 0.05, 0.8)
    s.bus('kick', 0.0, 0.0, 0.55)
    s.bus('hat', -0.35, 0.05, 0.18)
    s.bus('snap', 0.15, 0.25, 0.2)
    s.bus('tick', -0.5, 0.2, 0.12)
    mel = build_melody(s, prog, T44, 0, 9, 'AaBAa')
    play_melody(s, mel, root, 'lead', ins.chip, 1.0, sustained=True)
    arpeggio(s, prog, root, 'arp', lambda m: ins.marimba(m, 1.2),
             [0, 1, 2, 3, 4, 3, 2, 1], 0.5, 1.0, base=64)
    bass_line(s, prog, root, [(0, 0, 0), (0.5, 0, 1), (1.5, 0, 0), (2, 4, 0), (2.5, 4, 1), (3.5, 0, 0)],
              lambda m: ins.bass(m, 0.25), 0.9)
    s.drums('kick', ins.kick, 'X...x...X...x...')
    s.drums('hat', ins.hat, '..x...x...x...x.')
    s.drums('snap', ins.snap, '....X.......X...')
    s.drums('tick', lambda v: ins.tick(96 + v), 'x.o.x.o.x.o.x.oo', variants=2)
    return s


def track5():
    """Swung and playful, Bb major, 90 bpm: xylophone with a kalimba answer."""
    s = Song(90, 4, 12, seed=1005, swing=1.0 / 3.0)
    root = 70
    prog = [0, 5, 1, 4]  # Bb Gm Cm F
    s.bus('lead', 0.2, 0.3, 0.9)
    s.bus('answer', -0.45, 0.45, 0.45)
    s.bus('bass', 0.0, 0.05, 0.85)
    s.bus('padL', -0.7, 0.6, 0.16)
    s.bus('padR', 0.7, 0.6, 0.16)
    s.bus('wood', 0.35, 0.2, 0.18)
    s.bus('shk', -0.3, 0.1, 0.16)
    s.bus('kick', 0.0, 0.0, 0.45)
    mel = build_melody(s, prog, T44, 0, 9, 'ABa')
    play_melody(s, mel, root, 'lead', ins.xylophone, 1.0)
    # The answer echoes the tune a beat later, a third lower.
    for bar, beat, length, deg in mel:
        if length >= 1:
            b = beat + 1
            s.play('answer', ins.kalimba(deg_midi(root, deg - 2) - 12), bar + int(b // 4), b % 4, 0.8)
    walk = [(0, 0, 0), (1, 2, 0), (2, 4, 0), (3, 5, 0)]
    bass_line(s, prog, root, walk, lambda m: ins.bass(m, 0.45), 1.0)
    pad_chords(s, prog, root, 'padL', 'padR', 1.0, low=58, add9=True)
    s.drums('wood', lambda v: ins.woodblock(86 + 3 * v), '......x.......x.', variants=2)
    s.drums('shk', ins.shaker, 'x.x.x.x.x.x.x.x.')
    s.drums('kick', ins.kick, 'X.......X.......')
    return s


TRACKS = [track0, track1, track2, track3, track4, track5]
