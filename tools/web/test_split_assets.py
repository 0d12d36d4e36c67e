"""What tools/web/split_assets.py puts before the first frame and what it
streams after it, on a small game tree: a picture the consent scene draws that
is not in the first pack holds its first frame; one that is there needlessly
costs every first visit."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import split_assets  # noqa: E402

CONSENT = """
void buildConsentScene(engine::Scene& s, const content::MenuContent& c) {
    ui::picture(s, card, "Icon", ui::rolePicture(c.ui, "party"), {0, 330}, {190, 190});
    ui::button(s, card, "Accept", "Accept", {0, -290}, {600, 140}, pal::green, pal::greenDark,
        [script] { script->Yes(); },
        ui::rolePicture(c.ui, "check"));
}
"""


def write(root, rel, text=""):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def game(root, consent=CONSENT):
    write(root, "content/ui.json", json.dumps({"pictures": {"party": "1f389", "check": "2705", "coin": "ui/coin"}}))
    write(root, "content/boards.json", json.dumps({
        "twoColumn": [{"rows": [{"pictures": ["1f436"]}]}, {"rows": [{"pictures": ["1f431"]}]},
                      {"rows": [{"pictures": ["1f42d"]}]}, {"rows": [{"pictures": ["1f439"]}]}]}))
    write(root, "content/wallpapers.json", json.dumps({"wallpapers": [{"image": "wallpapers/wp0"}],
                                                       "tracks": [{"clip": "music/track0"}]}))
    write(root, "content/sidegames.json", json.dumps({"memory": ["1f34e"]}))
    write(root, "scenes/ConsentScene.cpp", consent)
    for rel in ["pictures/1f389.svg", "pictures/2705.svg", "pictures/1f436.svg", "pictures/1f431.svg",
                "pictures/1f42d.svg", "pictures/1f439.svg", "pictures/1f34e.svg", "ui/coin.svg",
                "audio/sfx/button_click.ogg", "audio/music/track0.ogg", "wallpapers/wp0.png",
                "colour/1f3e0/regions.json", "colour/1f3e0/r0.svg"]:
        write(root, "assets/" + rel, "x")


class Splits(unittest.TestCase):
    def test_first_pack_is_what_the_consent_screen_reads_and_draws(self):
        with tempfile.TemporaryDirectory() as root:
            game(root)
            first, parts = split_assets.split(root)
            self.assertEqual(sorted(first), ["colour/1f3e0/regions.json", "pictures/1f389.svg", "pictures/2705.svg"])
            names = [name for name, _ in parts]
            # The menu and the first levels come first, while the loading bar runs.
            self.assertEqual(names[0], "menu")
            self.assertEqual(sorted(parts[0][1]), ["audio/sfx/button_click.ogg", "pictures/1f42d.svg",
                                                   "pictures/1f431.svg", "pictures/1f436.svg", "ui/coin.svg"])
            streamed = [rel for _, files in parts for rel in files]
            self.assertEqual(len(streamed), len(set(streamed)), "a file in two parts")
            self.assertEqual(sorted(streamed + first), sorted(
                os.path.relpath(os.path.join(d, f), os.path.join(root, "assets"))
                for d, _, fs in os.walk(os.path.join(root, "assets")) for f in fs))

    def test_a_consent_picture_without_a_file_fails_the_build(self):
        cases = [
            (CONSENT.replace('"check"', '"missingRole"'), "'missingRole' has no file"),
            ("void buildConsentScene() {}", "names no picture by its role"),
        ]
        for consent, message in cases:
            with self.subTest(message=message), tempfile.TemporaryDirectory() as root:
                game(root, consent)
                out = subprocess.run([sys.executable, os.path.join(HERE, "split_assets.py"), root,
                                      os.path.join(root, "out")], capture_output=True, text=True)
                self.assertNotEqual(out.returncode, 0)
                self.assertIn(message, out.stderr)

    def test_a_link_out_of_assets_fails_the_build_and_one_inside_is_packed(self):
        with tempfile.TemporaryDirectory() as root:
            game(root)
            write(root, "secret.txt", "not the game's")
            os.symlink(os.path.join(root, "assets", "pictures", "1f34e.svg"),
                       os.path.join(root, "assets", "pictures", "1f34f.svg"))
            first, parts = split_assets.split(root)
            self.assertIn("pictures/1f34f.svg", first + [rel for _, files in parts for rel in files])
            os.symlink(os.path.join(root, "secret.txt"), os.path.join(root, "assets", "pictures", "1f350.svg"))
            with self.assertRaises(SystemExit) as refused:
                split_assets.split(root)
            self.assertIn("1f350.svg: refused: it leads outside the assets folder", str(refused.exception))


if __name__ == "__main__":
    unittest.main()
