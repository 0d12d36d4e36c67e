"""Checks of the synthesiser pieces the loops depend on.

run: python3 -m unittest discover -s tools/audio
"""

import math
import random
import unittest
from array import array

import tracks
from synth import SR, mix_into, modal, zeros


class MixTest(unittest.TestCase):
    def test_tail_past_the_end_wraps_to_the_start(self):
        bus = zeros(10)
        mix_into(bus, array('d', [1, 2, 3, 4]), 8, gain=2.0)
        self.assertEqual(list(bus), [6, 8, 0, 0, 0, 0, 0, 0, 2, 4])

    def test_segment_longer_than_the_loop_folds_over_itself(self):
        bus = zeros(3)
        mix_into(bus, array('d', [1] * 7), 1)
        self.assertEqual(list(bus), [2, 3, 2])

    def test_one_shot_buffers_cut_instead_of_wrapping(self):
        bus = zeros(4)
        mix_into(bus, array('d', [1, 1, 1]), 2, wrap=False)
        self.assertEqual(list(bus), [0, 0, 1, 1])


class ModalTest(unittest.TestCase):
    def test_partial_has_its_pitch_and_decay(self):
        for freq, tau in ((220.0, 0.2), (880.0, 0.05), (3000.0, 0.02)):
            with self.subTest(freq=freq):
                buf = modal(freq, [(1.0, 1.0, tau)], tau * 4, attack=0.0)
                crossings = sum(1 for i in range(1, len(buf)) if buf[i - 1] < 0 <= buf[i])
                self.assertAlmostEqual(crossings / (len(buf) / SR), freq, delta=freq * 0.02)
                # Envelope one time constant in: peak of a cycle there vs the first cycle.
                cycle = int(SR / freq) + 1
                first = max(buf[:cycle])
                later = max(buf[int(tau * SR):int(tau * SR) + cycle])
                self.assertAlmostEqual(later / first, math.exp(-1.0), delta=0.05)

    def test_partials_above_nyquist_are_left_out(self):
        buf = modal(5000.0, [(1.0, 1.0, 0.05), (5.0, 1.0, 0.05)], 0.05, attack=0.0)
        alone = modal(5000.0, [(1.0, 1.0, 0.05)], 0.05, attack=0.0)
        self.assertEqual(list(buf), list(alone))


class MelodyTest(unittest.TestCase):
    def test_strong_beats_sit_on_chord_tones_within_range(self):
        cases = [(tracks.T44, 4, [0, 4, 5, 3], 7, 16),
                 (tracks.T44_CALM, 4, [0, 5, 3, 4], 7, 14),
                 (tracks.T34, 3, [0, 0, 3, 4], 7, 16)]
        for templates, beats, chords, lo, hi in cases:
            for seed in range(20):
                with self.subTest(beats=beats, seed=seed):
                    notes = tracks.melody_phrase(random.Random(seed), chords, templates,
                                                 beats, lo, hi, lo + 4)
                    for bar, beat, length, deg in notes:
                        self.assertTrue(lo <= deg <= hi)
                        self.assertLessEqual(beat + length, beats)
                        if beat == 0:
                            self.assertIn(deg % 7, tracks.chord_tones(chords[bar]))
                    self.assertIn(notes[-1][3] % 7, tracks.chord_tones(chords[-1]))


if __name__ == '__main__':
    unittest.main()
