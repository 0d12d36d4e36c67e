#!/usr/bin/env python3
"""Plays levels 1 to 5 in a real window under Xvfb with key presses only.

The game runs with --log-focus, so this player sees where the keyboard focus
is (as a sighted player sees the ring) and presses Tab, Enter and Escape with
xdotool; it never moves or clicks the mouse. Screenshots of the window are
written to the output folder along the way. Exit 0 when level 6 is reached.

usage: play_by_keys.py BUILD_DIR OUT_DIR [--seed N] [--display N]

Without --display (or KEYS_DISPLAY) Xvfb picks a free display itself.
"""
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

build, out = sys.argv[1], sys.argv[2]
seed = sys.argv[sys.argv.index("--seed") + 1] if "--seed" in sys.argv else "3"
os.makedirs(out, exist_ok=True)


def start_xvfb(given):
    """Starts Xvfb on the display given (":N" or "N"), else on a free one that
    Xvfb picks itself and reports through -displayfd, so a shared machine's
    other X servers are never driven. Exits with one line when it does not start."""
    read_end, write_end = os.pipe()
    args = ["Xvfb", "-screen", "0", "540x960x24", "-nolisten", "tcp", "-displayfd", str(write_end)]
    if given:
        args.insert(1, ":" + given.lstrip(":"))
    try:
        server = subprocess.Popen(args, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
    except OSError as e:
        print("FAIL: Xvfb cannot be started: %s" % e)
        raise SystemExit(1)
    os.close(write_end)
    with os.fdopen(read_end) as reported:
        number = reported.readline().strip()  # written once the server accepts clients
    if not number.isdigit():
        server.kill()
        _, err = server.communicate()
        last = (err or b"").decode(errors="replace").strip().splitlines()
        print("FAIL: Xvfb did not start%s%s" % (" on :" + given.lstrip(":") if given else "",
                                                 ": " + last[-1] if last else ""))
        raise SystemExit(1)
    server.stderr.close()
    return server, ":" + number


if not shutil.which("import"):
    print("FAIL: ImageMagick's import is missing for the screenshots (run tools/setup.sh)")
    raise SystemExit(1)
given = sys.argv[sys.argv.index("--display") + 1] if "--display" in sys.argv else os.environ.get("KEYS_DISPLAY", "")
xvfb, display = start_xvfb(given)
print("keyboard check: Xvfb on %s" % display)
env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
data = tempfile.mkdtemp(prefix="pictolink-keys-")
game = None
lines = queue.Queue()
focus = "-"


def fail(msg):
    print("FAIL:", msg)
    shot("failure")
    raise SystemExit(1)


def reader():
    for raw in game.stdout:
        lines.put(raw.rstrip("\n"))


def pump(wait=0.0):
    """Reads what the game printed; returns the latest focus line."""
    global focus
    end = time.time() + wait
    while True:
        try:
            line = lines.get(timeout=max(0.0, end - time.time()))
        except queue.Empty:
            break
        if line.startswith("focus: "):
            focus = line[len("focus: "):]
    return focus


def xdo(*args):
    subprocess.run(["xdotool", *args], env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def key(name, settle=0.12):
    xdo("key", "--window", window, name)
    return pump(settle)


def shot(name):
    subprocess.run(["import", "-display", display, "-window", "root", os.path.join(out, name + ".png")],
                   env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def path_of(f):
    return f.split(" [")[0]


def tag_of(f):
    m = re.search(r"\[([^\]]*)\]", f)
    return m.group(1) if m else ""


tags = {}


def tab_to(pred, what, limit=80):
    f = pump(0.05)
    for _ in range(limit):
        if "/HouseAds/FullScreen" in f and not pred(path_of(f)):
            # An ad came up: wait for its close button, as a player would, and take it.
            shot("ad_%d" % int(time.time() * 10))
            for _ in range(40):
                if path_of(f).endswith("/Close") and "/HouseAds/FullScreen" in f:
                    key("Return", 0.8)
                    break
                f = key("Tab", 0.25)
            f = key("Tab")
            continue
        if f != "-" and pred(path_of(f)):
            return path_of(f)
        f = key("Tab")
    fail("Tab never reached " + what + " (focus at " + f + ")")


def press(pred, what):
    p = tab_to(pred, what)
    pump(0.35)  # a button that has just appeared takes no press for its first moment
    key("Return", 0.25)
    return p


def targets():
    """Every place the focus can go now, found by one round of Tab."""
    seen = []
    f = key("Tab")
    for _ in range(120):
        p = path_of(f)
        if p in seen:
            break
        seen.append(p)
        tags[p] = tag_of(f)
        f = key("Tab")
    return seen


def wait_for(pred, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        ts = targets()
        if any(pred(t) for t in ts):
            return ts
        pump(0.3)
    fail("no " + what + " within %ds" % timeout)


def solve_connect(ts):
    cols = {}
    for t in ts:
        m = re.search(r"/(Left|Middle|Right)/([^/]+)$", t)
        if m:
            cols.setdefault(m.group(1), []).append(m.group(2))
    if "Middle" in cols:
        for name in cols["Middle"]:
            for side in ("Left", "Right"):
                press(lambda p, n=name: p.endswith("/Middle/" + n), "middle " + name)
                press(lambda p, n=name, s=side: p.endswith("/%s/%s" % (s, n)), side + " " + name)
    else:
        for name in cols["Left"]:
            press(lambda p, n=name: p.endswith("/Left/" + n), "left " + name)
            press(lambda p, n=name: p.endswith("/Right/" + n), "right " + name)


def solve_side(ts):
    if any("/Region" in t for t in ts):
        for t in [t for t in ts if "/Region" in t]:
            press(lambda p, want=t: p == want, t)
        return
    idle = 0
    for _ in range(24):  # drop boards: carry each picture to its place, one after another
        ts = targets()
        fits = [t for t in ts if t.endswith("/Fits")]
        themed = [t for t in ts if "/Board/" in t and tags.get(t, "").endswith("Theme") and "/Slots/" not in t]
        if fits:
            press(lambda p: p == fits[0], "the picture that fits")
            press(lambda p: p.endswith("/Target"), "its place")
        elif themed:
            want = tags[themed[0]]
            press(lambda p: p == themed[0], "a picture of " + tags[themed[0]])
            f = pump(0.05)
            for _ in range(30):
                if tag_of(f) == want and "carrying" in f and path_of(f) != themed[0]:
                    break
                f = key("Tab")
            key("Return", 0.3)
        else:
            idle += 1
            if idle > 3 or any("/WinPanel/" in t for t in ts):
                return
            pump(1.5)  # the next picture may still be on its way
            continue
        idle = 0
        pump(1.2)
    fail("side game not handled: " + ", ".join(ts[:8]))


try:
    game = subprocess.Popen([os.path.join(build, "pictolink"), "--size", "540x960", "--data-dir", data, "--seed",
                             seed, "--log-focus", "--device-memory", "1024"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    threading.Thread(target=reader, daemon=True).start()
    time.sleep(1.5)
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "Pictolink"], env=env, capture_output=True,
                            text=True).stdout.split()[0]
    xdo("windowfocus", window)
    pump(1.5)
    shot("00_consent")
    press(lambda p: p.endswith("/Accept"), "Accept")
    pump(2.5)
    shot("01_menu")
    press(lambda p: p == "/Canvas/Play" or "/Board/" in p, "Play")
    pump(3)
    for level in range(1, 6):
        ts = wait_for(lambda t: "/Board/" in t, "board on level %d" % level)
        shot("%02d_level%d" % (level * 10, level))
        if any(re.search(r"/(Left|Right)/[^/]+$", t) for t in ts):
            solve_connect(ts)
        else:
            solve_side(ts)
        pump(2)
        shot("%02d_level%d_won" % (level * 10 + 1, level))
        key("Escape", 0.8)  # hurries the win panel
        for _ in range(4):
            ts = targets()
            collect = [t for t in ts if t.endswith("/Collect")]
            if not collect:
                break
            press(lambda p: p == collect[0], "Collect")
            pump(0.8)
        shot("%02d_level%d_next" % (level * 10 + 2, level))
        press(lambda p: p.endswith("/WinPanel/Card/Next"), "NEXT")
        pump(2.5)
    ts = wait_for(lambda t: "/Board/" in t, "board on level 6")
    shot("60_level6")
    print("OK: levels 1 to 5 played with keys only")
finally:
    if game:
        game.terminate()
        try:
            game.wait(5)
        except subprocess.TimeoutExpired:
            game.kill()
    xvfb.terminate()
    xvfb.wait()
    shutil.rmtree(data, ignore_errors=True)
