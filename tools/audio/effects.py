"""UI clicks, the coin-counting loop and the six win-panel sounds."""

from array import array
from operator import mul

import instruments as ins
from synth import SR, exp_env, midi_hz, mix_into, modal, sweep, zeros


def _buf(seconds):
    return zeros(int(seconds * SR))


def _at(buf, seg, t, gain=1.0):
    mix_into(buf, seg, int(t * SR), gain, wrap=False)


def button_click():
    # A soft wooden "tock": low body plus a very short bright edge.
    out = _buf(0.08)
    _at(out, modal(midi_hz(79), [(1.0, 1.0, 0.014), (2.4, 0.3, 0.006)], 0.08, attack=0.0008), 0)
    _at(out, modal(midi_hz(91), [(1.0, 1.0, 0.004)], 0.03, attack=0.0004), 0, 0.25)
    return out


def item_click():
    # A rounded "blip" that bends upwards, friendlier than a hard click.
    n = int(0.1 * SR)
    return sweep(520.0, 880.0, 0.1, exp_env(n, 0.003, 0.022), harmonics=((1, 1.0), (2, 0.15)))


def coin_loop():
    """Four quick coin tings; the loop is exactly four steps long and tails
    wrap around, so it repeats without a seam for as long as coins count."""
    step = 0.12
    out = _buf(step * 4)
    for i, note in enumerate((88, 93, 88, 95)):  # E7 A7 E7 B7
        ting = modal(midi_hz(note), [(1.0, 1.0, 0.09), (2.76, 0.2, 0.03), (5.4, 0.05, 0.01)], 0.6,
                     attack=0.0005)
        mix_into(out, ting, int(i * step * SR), 0.9 if i % 2 else 1.0)
    return out


def emoji_pop_fanfare():
    # Bubble pop, then a quick rising arpeggio and a ringing major chord.
    out = _buf(1.9)
    n = int(0.12 * SR)
    _at(out, sweep(300.0, 1200.0, 0.12, exp_env(n, 0.002, 0.03)), 0.0, 0.9)
    for i, note in enumerate((72, 76, 79, 84)):
        _at(out, ins.marimba(note, 1.1), 0.09 + i * 0.085, 0.8)
        _at(out, ins.glock(note + 12), 0.09 + i * 0.085, 0.25)
    for note in (72, 76, 79, 84, 88):
        _at(out, ins.glock(note), 0.5, 0.22)
        _at(out, ins.marimba(note - 12, 0.6), 0.5, 0.4)
    return out


def bar_whoosh_tick():
    # A short air swell that ends in a wooden tick, as the bar lands.
    dur = 0.45
    out = _buf(dur)
    n = int(0.3 * SR)
    noise = ins.soft_noise(n, 71, 500.0, 3500.0)
    env = [(i / n) ** 2 * (1.0 - i / n) ** 0.3 for i in range(n)]
    _at(out, array('d', map(mul, noise, env)), 0.0, 1.6)
    _at(out, ins.woodblock(88), 0.28, 0.8)
    _at(out, ins.tick(100), 0.28, 0.3)
    return out


def bar_filler_sweep():
    # A bright glide upwards with a shimmer of fast pitched steps.
    dur = 1.25
    out = _buf(dur)
    n = int(1.1 * SR)
    env = [min(1.0, i / (0.05 * SR)) * (0.5 + 0.5 * i / n) * min(1.0, (n - i) / (0.12 * SR))
           for i in range(n)]
    _at(out, sweep(330.0, 1320.0, 1.1, env, harmonics=((1, 1.0), (2, 0.2), (3, 0.06))), 0.0, 0.45)
    for i, note in enumerate(range(72, 97, 2)):
        _at(out, ins.glock(note), i * 1.0 / 12, 0.22)
    return out


def coin_gift_sparkle():
    """A cascade of high tings falling through a pentatonic scale."""
    import random
    rng = random.Random(404)
    out = _buf(1.6)
    scale = [84, 86, 88, 91, 93, 96, 98, 100]
    t = 0.0
    for i in range(14):
        note = scale[len(scale) - 1 - (i % len(scale))] if i < 8 else rng.choice(scale)
        _at(out, ins.glock(note), t, 0.5 * (1.0 - i / 20))
        t += rng.uniform(0.045, 0.075)
    n = int(0.9 * SR)
    air = ins.soft_noise(n, 72, 6000.0, 12000.0)
    env = exp_env(n, 0.05, 0.25)
    _at(out, array('d', map(mul, air, env)), 0.0, 0.15)
    return out


def double_reward_pop():
    # A plump pop plus two bright notes: "something good appeared".
    out = _buf(0.6)
    n = int(0.1 * SR)
    _at(out, sweep(260.0, 980.0, 0.1, exp_env(n, 0.002, 0.025), harmonics=((1, 1.0), (2, 0.2))), 0.0)
    _at(out, ins.marimba(84, 1.2), 0.07, 0.6)
    _at(out, ins.marimba(91, 1.2), 0.14, 0.6)
    return out


def next_button_chime():
    # Two-note bell chime, a rising fourth that says "go on".
    out = _buf(1.3)
    _at(out, ins.glock(79), 0.0, 0.6)
    _at(out, ins.glock(84), 0.14, 0.7)
    _at(out, ins.marimba(72, 0.5), 0.14, 0.3)
    return out


# name -> (maker, target peak in dBFS, loops)
EFFECTS = {
    'button_click': (button_click, -6.0, False),
    'item_click': (item_click, -6.0, False),
    'coin_loop': (coin_loop, -4.0, True),
    'level_complete_1': (emoji_pop_fanfare, -3.0, False),
    'level_complete_2': (bar_whoosh_tick, -4.0, False),
    'level_complete_3': (bar_filler_sweep, -4.0, False),
    'level_complete_4': (coin_gift_sparkle, -3.0, False),
    'level_complete_5': (double_reward_pop, -3.0, False),
    'level_complete_6': (next_button_chime, -3.0, False),
}
