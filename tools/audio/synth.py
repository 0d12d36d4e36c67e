"""A small additive/modal synthesiser, standard library only.

Sounds are built from damped sine partials (each one a two-pole recursion,
so a partial costs two multiplies a sample), shaped noise and a few
sustained tones. Block work (mixing, scaling) goes through map() so the
per-sample loops stay in C wherever the recursion allows it.
"""

import math
import random
import wave
from array import array
from itertools import repeat
from operator import add, mul

SR = 44100


def zeros(n):
    return array('d', bytes(8 * n))


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def scale(buf, gain):
    return array('d', map(mul, buf, repeat(gain)))


def mix_into(bus, seg, start, gain=1.0, wrap=True):
    """Adds seg*gain into bus at start; with wrap, what runs past the end
    continues at the beginning, so a loop's last notes ring into its first
    bar and the seam carries no click."""
    n = len(bus)
    pos = start % n if wrap else start
    i = 0
    total = len(seg)
    while i < total:
        if pos >= n:
            if not wrap:
                return
            pos = 0
        take = min(total - i, n - pos)
        part = seg[i:i + take]
        if gain != 1.0:
            part = map(mul, part, repeat(gain))
        bus[pos:pos + take] = array('d', map(add, bus[pos:pos + take], part))
        i += take
        pos += take


def peak(buf):
    return max(max(buf), -min(buf)) if buf else 0.0


def fade_edges(buf, fade_in, fade_out):
    """Short linear ramps so a truncated sound starts and stops without a step."""
    n = len(buf)
    a = min(n, int(fade_in * SR))
    for i in range(a):
        buf[i] *= i / a
    b = min(n, int(fade_out * SR))
    for i in range(b):
        buf[n - 1 - i] *= i / b
    return buf


def modal(freq, partials, dur, attack=0.002):
    """Sum of damped sines: partials is a list of (ratio, amplitude, decay
    time constant in seconds). Models struck bars, tines and plucks."""
    n = int(dur * SR)
    out = zeros(n)
    for ratio, amp, tau in partials:
        f = freq * ratio
        if f >= SR * 0.45 or amp == 0.0:
            continue
        m = min(n, int(tau * SR * 7.0))  # ~-60 dB, the rest is inaudible
        if m < 3:
            continue
        w = 2.0 * math.pi * f / SR
        r = math.exp(-1.0 / (tau * SR))
        a1 = 2.0 * r * math.cos(w)
        a2 = r * r
        seg = [0.0] * m
        y2 = 0.0
        y1 = amp * r * math.sin(w)
        seg[1] = y1
        for i in range(2, m):
            y = a1 * y1 - a2 * y2
            seg[i] = y
            y2 = y1
            y1 = y
        out[:m] = array('d', map(add, out[:m], seg))
    return fade_edges(out, attack, 0.01)


def adsr(n, attack, decay, sustain, release):
    """Envelope of n samples; the release happens inside the n samples."""
    env = [0.0] * n
    a = max(1, int(attack * SR))
    d = max(1, int(decay * SR))
    r = max(1, int(release * SR))
    hold_end = max(0, n - r)
    for i in range(n):
        if i < a:
            v = i / a
        elif i < a + d:
            v = 1.0 - (1.0 - sustain) * (i - a) / d
        else:
            v = sustain
        if i >= hold_end:
            v *= (n - i) / r
        env[i] = v
    return env


def tone(freq, harmonics, dur, env, vibrato=(0.0, 0.0), detune_cents=0.0, phase=0.0):
    """Sustained tone: harmonics is a list of (multiple, amplitude); env is a
    per-sample envelope of the same length as the note."""
    n = len(env)
    f0 = freq * 2.0 ** (detune_cents / 1200.0)
    vib_rate, vib_depth = vibrato
    out = [0.0] * n
    two_pi = 2.0 * math.pi
    sin = math.sin
    parts = [(k, a) for k, a in harmonics if f0 * k < SR * 0.45]
    ph = phase
    inc = two_pi * f0 / SR
    vinc = two_pi * vib_rate / SR
    for i in range(n):
        p = ph
        if vib_depth:
            inc_i = inc * (1.0 + vib_depth * sin(vinc * i))
        else:
            inc_i = inc
        s = 0.0
        for k, a in parts:
            s += a * sin(k * p)
        out[i] = s * env[i]
        ph += inc_i
    return array('d', out)


class Noise:
    """Seeded white noise so every run renders the same hiss."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def take(self, n):
        u = self.rng.uniform
        return [u(-1.0, 1.0) for _ in range(n)]


def biquad_bandpass(x, freq, q):
    w = 2.0 * math.pi * freq / SR
    alpha = math.sin(w) / (2.0 * q)
    b0, b2 = alpha, -alpha
    a0 = 1.0 + alpha
    a1 = -2.0 * math.cos(w)
    a2 = 1.0 - alpha
    b0 /= a0; b2 /= a0; a1 /= a0; a2 /= a0
    y = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    for i, xi in enumerate(x):
        yi = b0 * xi + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, xi
        y2, y1 = y1, yi
        y[i] = yi
    return y


def one_pole_highpass(x, freq):
    c = math.exp(-2.0 * math.pi * freq / SR)
    y = [0.0] * len(x)
    prev_x = prev_y = 0.0
    for i, xi in enumerate(x):
        prev_y = c * (prev_y + xi - prev_x)
        prev_x = xi
        y[i] = prev_y
    return y


def one_pole_lowpass(x, freq):
    c = math.exp(-2.0 * math.pi * freq / SR)
    y = [0.0] * len(x)
    acc = 0.0
    for i, xi in enumerate(x):
        acc = xi + c * (acc - xi)
        y[i] = acc
    return y


def exp_env(n, attack, tau):
    a = max(1, int(attack * SR))
    k = math.exp(-1.0 / (tau * SR))
    env = [0.0] * n
    v = 1.0
    for i in range(n):
        if i < a:
            env[i] = i / a
        else:
            env[i] = v
            v *= k
    return env


def sweep(f_start, f_end, dur, amp_env, harmonics=((1, 1.0),), curve='exp'):
    """Pitch glide with an amplitude envelope (pops, kicks, risers)."""
    n = len(amp_env)
    out = [0.0] * n
    ph = 0.0
    two_pi = 2.0 * math.pi
    sin = math.sin
    ratio = f_end / f_start
    for i in range(n):
        t = i / n
        f = f_start * ratio ** t if curve == 'exp' else f_start + (f_end - f_start) * t
        s = 0.0
        for k, a in harmonics:
            s += a * sin(k * ph)
        out[i] = s * amp_env[i]
        ph += two_pi * f / SR
    return array('d', out)


def write_wav(path, channels, target_peak=None, gain=None):
    """Writes 16-bit PCM. Either scales so the loudest channel reaches
    target_peak, or applies a fixed gain; returns the gain used."""
    if gain is None:
        p = max(peak(c) for c in channels) or 1.0
        gain = (target_peak or 0.5) / p
    n = len(channels[0])
    frames = array('h', bytes(2 * n * len(channels)))
    for ci, ch in enumerate(channels):
        vals = array('h', (int(max(-32767.0, min(32767.0, v * 32767.0 * gain))) for v in ch))
        frames[ci::len(channels)] = vals
    with wave.open(str(path), 'wb') as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(frames.tobytes())
    return gain
