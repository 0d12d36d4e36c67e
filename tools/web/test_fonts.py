"""What tools/web/fonts.py keeps of the fonts, on a small game tree: a character
a text uses but the cut font lacks would draw as an empty box, so the build must
fail naming it; a text in a comment, a file signature or a reminder (drawn by
the system, not the game) must not widen the cut."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fonts  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

REGULAR = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"

PANEL = r"""// A panel: the arrow's text is one of its own. 中 in a comment is never drawn.
void build() {
    text(close, "Label", "\xE2\x86\x92 next", {0, 4});
    /* "★" in a block comment */ const char* tag = "\x89PNG\r\n\x1a\n";
    notice = R"(Caf\u00e9)";
}
"""


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def game(root, extra=None):
    write(root, "content/texts.json", json.dumps({"shop": [{"title": "Gift \u2014 for you"}]}))
    write(root, "ui/Panel.cpp", PANEL)
    write(root, "notifications/Script.cpp", 'const char* smile = "\\xF0\\x9F\\x98\\x80";\n')
    write(root, "platform/services/Notifier.cpp", 'const char* bad = "\\xEF\\xBF\\xBD";\n')
    write(root, "platform/web/page/index.html", "<p>Starting\u2026</p>\n")
    for rel, text in (extra or {}).items():
        write(root, rel, text)


class Fonts(unittest.TestCase):
    def test_the_texts_the_game_draws_and_only_those(self):
        with tempfile.TemporaryDirectory() as root:
            game(root)
            self.assertEqual(fonts.needed(root), {
                0x2014: "content/texts.json.shop[0].title",
                0x2192: "ui/Panel.cpp:3",
                0x2026: "platform/web/page/index.html:1",
            })

    def test_the_cut_font_draws_latin1_and_every_text(self):
        with tempfile.TemporaryDirectory() as root:
            game(root)
            out = os.path.join(root, "out")
            run = subprocess.run([sys.executable, os.path.join(HERE, "fonts.py"), root, out, REGULAR],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            cut = TTFont(os.path.join(out, "Comfortaa-Regular.ttf"))
            cmap = cut.getBestCmap()
            for c in list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + [0x2014, 0x2192, 0x2026]:
                self.assertIn(c, cmap, f"U+{c:04X}")
            self.assertNotIn(0x4E2D, cmap)  # the comment's
            # FreeType hints with the font's own instructions; the browser kerns with GPOS.
            for table in ("fpgm", "prep", "cvt ", "GPOS"):
                self.assertIn(table, cut)
            self.assertLess(os.path.getsize(os.path.join(out, "Comfortaa-Regular.ttf")), os.path.getsize(REGULAR) / 2)

    def test_a_text_the_font_cannot_draw_fails_naming_it(self):
        with tempfile.TemporaryDirectory() as root:
            game(root, {"scenes/Welcome.cpp": 'void f() {\n    title("\\u4E2D");\n}\n'})
            run = subprocess.run([sys.executable, os.path.join(HERE, "fonts.py"), root, os.path.join(root, "out"),
                                  REGULAR], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("cannot draw U+4E2D", run.stderr)
            self.assertIn("scenes/Welcome.cpp:2", run.stderr)


if __name__ == "__main__":
    unittest.main()
