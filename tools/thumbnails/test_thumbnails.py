#!/usr/bin/env python3
"""The thumbnail check on a scratch copy of two wallpapers: what --write makes
passes --check, and each way a thumbnail goes wrong fails it, naming the file.

Usage: test_thumbnails.py PICTOLINK_THUMBNAILS SOURCE_ROOT"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

TOOL, ROOT = sys.argv[1], sys.argv[2]

# The screenshot check's PNG reader: (width, height, channels, rows) of an 8-bit PNG.
sys.path.insert(0, os.path.join(ROOT, "tools"))
from check_screenshot import read_png  # noqa: E402


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class ThumbnailCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="thumbs-")
        self.walls = os.path.join(self.root, "assets", "wallpapers")
        os.makedirs(self.walls)
        for name in ("wp1.png", "wp2.png"):
            shutil.copyfile(os.path.join(ROOT, "assets", "wallpapers", name), os.path.join(self.walls, name))

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_tool(self, mode):
        return subprocess.run([TOOL, mode, self.root], capture_output=True, text=True)

    def test_written_thumbnails_pass_and_are_a_quarter_the_size(self):
        self.assertEqual(self.run_tool("--write").returncode, 0)
        done = self.run_tool("--check")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(png_size(os.path.join(self.walls, "thumbs", "wp1.png")), (270, 480))

    def test_each_fault_fails_naming_the_thumbnail(self):
        self.run_tool("--write")
        thumbs = os.path.join(self.walls, "thumbs")
        cases = [
            ("source repainted", lambda: shutil.copyfile(os.path.join(self.walls, "wp2.png"),
                                                         os.path.join(self.walls, "wp1.png")), "wp1.png is stale"),
            ("thumbnail deleted", lambda: os.unlink(os.path.join(thumbs, "wp2.png")), "wp2.png is missing"),
            ("thumbnail cut short", lambda: open(os.path.join(thumbs, "wp2.png"), "r+b").truncate(100),
             "wp2.png is not a whole PNG"),
            ("source deleted", lambda: os.unlink(os.path.join(self.walls, "wp2.png")), "wp2.png has no source"),
        ]
        for name, spoil, said in cases:
            with self.subTest(name):
                self.run_tool("--write")
                spoil()
                done = self.run_tool("--check")
                self.assertEqual(done.returncode, 1)
                self.assertIn(said, done.stderr)
                shutil.copyfile(os.path.join(ROOT, "assets", "wallpapers", "wp1.png"), os.path.join(self.walls, "wp1.png"))
                shutil.copyfile(os.path.join(ROOT, "assets", "wallpapers", "wp2.png"), os.path.join(self.walls, "wp2.png"))

    def test_each_pixel_is_the_average_of_its_block(self):
        # A 8 x 4 RGBA picture: a black-and-white checkerboard on the left block, a
        # transparent half on the right one, whose colour must not darken the average.
        rows = []
        for y in range(4):
            row = b""
            for x in range(8):
                if x < 4:
                    row += bytes([255] * 3 + [255]) if (x + y) % 2 else bytes([0, 0, 0, 255])
                else:
                    row += bytes([200, 40, 40, 255]) if x < 6 else bytes([0, 0, 0, 0])
            rows.append(b"\0" + row)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 4, 8, 6, 0, 0, 0)) + \
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
        for f in os.listdir(self.walls):
            os.unlink(os.path.join(self.walls, f))
        with open(os.path.join(self.walls, "tiny.png"), "wb") as f:
            f.write(png)
        self.assertEqual(self.run_tool("--write").returncode, 0)
        w, h, ch, out = read_png(os.path.join(self.walls, "thumbs", "tiny.png"))
        self.assertEqual((w, h, ch), (2, 1, 4))
        left, right = list(out[0][0:4]), list(out[0][4:8])
        self.assertTrue(all(abs(v - 128) <= 1 for v in left[:3]) and left[3] == 255, left)
        self.assertEqual(right, [200, 40, 40, 128])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
