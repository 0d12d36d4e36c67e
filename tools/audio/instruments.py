"""Instrument voices for the music and effects. Each returns a mono array.

Rendered notes are cached per (voice, pitch, length) because the loops
repeat the same notes many times and the recursions are the slow part.
"""

import math
from functools import lru_cache

from synth import (SR, Noise, adsr, biquad_bandpass, exp_env, midi_hz, modal,
                   one_pole_highpass, one_pole_lowpass, sweep, tone, zeros)
from array import array
from operator import mul


def _bar_tau(freq, base, lo, hi):
    # Low bars ring longer than high ones, as on a real marimba.
    return max(lo, min(hi, base * (262.0 / freq) ** 0.5))


@lru_cache(maxsize=None)
def marimba(note, bright=1.0):
    f = midi_hz(note)
    tau = _bar_tau(f, 0.42, 0.12, 0.9)
    return modal(f, [(1.0, 1.0, tau),
                     (3.98, 0.22 * bright, tau * 0.22),
                     (9.85, 0.05 * bright, tau * 0.07)],
                 min(2.5, tau * 6), attack=0.0015)


@lru_cache(maxsize=None)
def xylophone(note):
    f = midi_hz(note)
    tau = _bar_tau(f, 0.22, 0.08, 0.4)
    return modal(f, [(1.0, 1.0, tau), (3.0, 0.3, tau * 0.4), (6.1, 0.08, tau * 0.15)],
                 min(1.5, tau * 6), attack=0.001)


@lru_cache(maxsize=None)
def glock(note):
    f = midi_hz(note)
    return modal(f, [(1.0, 1.0, 0.7), (2.76, 0.18, 0.22), (5.40, 0.06, 0.1), (8.93, 0.02, 0.05)],
                 2.5, attack=0.001)


@lru_cache(maxsize=None)
def kalimba(note):
    f = midi_hz(note)
    return modal(f, [(1.0, 1.0, 0.55), (2.0, 0.08, 0.2), (5.93, 0.12, 0.035), (12.1, 0.04, 0.015)],
                 2.2, attack=0.002)


@lru_cache(maxsize=None)
def music_box(note):
    f = midi_hz(note)
    return modal(f, [(1.0, 1.0, 0.9), (3.0, 0.1, 0.3), (4.95, 0.08, 0.08), (9.1, 0.03, 0.03)],
                 2.8, attack=0.001)


@lru_cache(maxsize=None)
def pluck(note, length=0.55):
    # Harmonic string: upper harmonics die sooner, pluck point takes out a few.
    f = midi_hz(note)
    parts = []
    for k in range(1, 10):
        amp = (1.0 / k ** 1.25) * abs(math.sin(math.pi * k * 0.18)) / 0.54
        parts.append((float(k), amp, length / k ** 0.85))
    return modal(f, parts, min(2.5, length * 5), attack=0.001)


@lru_cache(maxsize=None)
def bass(note, length=0.6):
    f = midi_hz(note)
    return modal(f, [(1.0, 1.0, length), (2.0, 0.5, length * 0.5), (3.0, 0.18, length * 0.3),
                     (4.0, 0.07, length * 0.2)], min(2.5, length * 5), attack=0.004)


@lru_cache(maxsize=None)
def pad(note, dur, detune, seed_phase):
    """Soft pad voice: a few gentle harmonics, slow swell and long release."""
    n = int(dur * SR)
    env = adsr(n, min(0.45, dur * 0.3), 0.4, 0.8, min(0.9, dur * 0.4))
    return tone(midi_hz(note), [(1, 1.0), (2, 0.22), (3, 0.08), (4, 0.03)], dur, env,
                vibrato=(4.3, 0.0012), detune_cents=detune, phase=seed_phase)


@lru_cache(maxsize=None)
def chip(note, dur):
    """Rounded square-ish lead: odd harmonics kept low so it stays soft."""
    n = int(dur * SR)
    env = adsr(n, 0.012, 0.12, 0.55, min(0.08, dur * 0.4))
    return tone(midi_hz(note), [(1, 1.0), (3, 0.2), (5, 0.07), (7, 0.025)], dur, env,
                vibrato=(5.5, 0.003))


@lru_cache(maxsize=None)
def ocarina(note, dur):
    n = int(dur * SR)
    env = adsr(n, 0.06, 0.2, 0.75, min(0.2, dur * 0.4))
    return tone(midi_hz(note), [(1, 1.0), (2, 0.06), (3, 0.03)], dur, env, vibrato=(5.0, 0.004))


# Percussion. Variants use different noise seeds so repeated hits do not
# sound like one sample fired again and again.

@lru_cache(maxsize=None)
def kick(variant=0):
    n = int(0.32 * SR)
    env = exp_env(n, 0.002, 0.085)
    return sweep(115.0, 46.0, 0.32, env, harmonics=((1, 1.0), (2, 0.08)))


@lru_cache(maxsize=None)
def shaker(variant=0):
    n = int(0.09 * SR)
    x = Noise(100 + variant).take(n)
    x = one_pole_highpass(one_pole_highpass(x, 4500.0), 4500.0)
    env = exp_env(n, 0.012, 0.022)
    return array('d', map(mul, x, env))


@lru_cache(maxsize=None)
def hat(variant=0):
    n = int(0.06 * SR)
    x = Noise(200 + variant).take(n)
    x = one_pole_highpass(one_pole_highpass(x, 7000.0), 7000.0)
    env = exp_env(n, 0.001, 0.011)
    return array('d', map(mul, x, env))


@lru_cache(maxsize=None)
def snap(variant=0):
    # Finger-snap/clap: a few quick noise bursts through a band-pass.
    n = int(0.22 * SR)
    x = Noise(300 + variant).take(n)
    x = biquad_bandpass(x, 1700.0, 1.2)
    env = [0.0] * n
    for start in (0.0, 0.009, 0.018):
        e = exp_env(n - int(start * SR), 0.0008, 0.006 if start < 0.018 else 0.05)
        off = int(start * SR)
        for i, v in enumerate(e):
            env[off + i] = max(env[off + i], v)
    return array('d', map(mul, x, env))


@lru_cache(maxsize=None)
def woodblock(note=84):
    f = midi_hz(note)
    return modal(f, [(1.0, 1.0, 0.035), (2.72, 0.35, 0.018), (4.9, 0.1, 0.01)], 0.2, attack=0.0005)


@lru_cache(maxsize=None)
def tick(note=96):
    f = midi_hz(note)
    return modal(f, [(1.0, 1.0, 0.012), (2.3, 0.4, 0.008)], 0.08, attack=0.0005)


def soft_noise(n, seed, low, high):
    """Band-limited noise between low and high Hz (whooshes, sparkle air)."""
    x = Noise(seed).take(n)
    x = one_pole_highpass(x, low)
    x = one_pole_lowpass(one_pole_lowpass(x, high), high)
    return x


__all__ = ['marimba', 'xylophone', 'glock', 'kalimba', 'music_box', 'pluck', 'bass', 'pad',
           'chip', 'ocarina', 'kick', 'shaker', 'hat', 'snap', 'woodblock', 'tick',
           'soft_noise', 'zeros']
