#!/usr/bin/env python3
"""Pictolink side by side with two peers under the current X display (make
bench-peers runs it under Xvfb): a bare SDL2 window of our own and Tux Paint;
and the game's four ways to start its window on one screen (a level-1 board
with the first-time hint hand): the default (--renderer auto), --renderer
software (the window surface), --renderer gpu (OpenGL, under Xvfb Mesa's
software rasteriser) and the default with SDL_RENDER_DRIVER=software.

Each round starts every program once per screen, interleaved: start to visible
window and to first frame, then, after the screen settles, CPU time and frames
put on screen over the idle period, and the resident memory at its end. Prints
the medians and the ratios to the bare window. Numbers only, no verdicts."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")


def build_helpers(out):
    """The bare window and the frame probe, from bench/peers/."""
    peers = os.path.join(ROOT, "bench", "peers")
    sdl = subprocess.check_output(["sdl2-config", "--cflags", "--libs"], text=True).split()
    bare = os.path.join(out, "bare_window")
    probe = os.path.join(out, "frame_probe.so")
    subprocess.check_call(["cc", "-O2", "-o", bare, os.path.join(peers, "bare_window.c")] + sdl)
    subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", probe, os.path.join(peers, "frame_probe.c"), "-ldl"])
    return bare, probe


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def read_probe(path):
    try:
        with open(path) as f:
            frames, window, first = (int(x) for x in f.read().split())
            return frames, window, first
    except (OSError, ValueError):
        return 0, 0, 0


def run_once(cmd, probe, settle, idle, home, extra_env=None, core=None):
    """One start: seconds to window and first frame, CPU % and frames over the
    idle period, RSS in MB at its end."""
    fd, probe_file = tempfile.mkstemp(prefix="frames-")
    os.close(fd)
    os.unlink(probe_file)
    env = dict(os.environ, LD_PRELOAD=probe, FRAME_PROBE_FILE=probe_file, HOME=home,
               SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    env.update(extra_env or {})
    pin = (lambda: os.sched_setaffinity(0, {core})) if core is not None else None
    start = time.monotonic_ns()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=pin)
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            return None
        frames0 = read_probe(probe_file)[0]
        ticks0 = cpu_ticks(proc.pid)
        time.sleep(idle)
        ticks1 = cpu_ticks(proc.pid)
        frames1, window, first = read_probe(probe_file)
        rss = rss_kb(proc.pid) / 1024.0
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        for left in (probe_file, probe_file + ".part"):
            if os.path.exists(left):
                os.unlink(left)
    return {
        "window_s": (window - start) / 1e9 if window else float("nan"),
        "first_frame_s": (first - start) / 1e9 if first else float("nan"),
        "cpu_pct": 100.0 * (ticks1 - ticks0) / TICK / idle,
        "frames": frames1 - frames0,
        "rss_mb": rss,
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--settle", type=float, default=4.0, help="seconds before the idle period")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of the idle period")
    ap.add_argument("--gap", type=float, default=1.0, help="seconds between one program's end and the next start")
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "pictolink"))
    ap.add_argument("--only", choices=("all", "peers", "renderers"), default="all",
                    help="the peers, the game's renderer starts, or both")
    ap.add_argument("--core", type=int, help="run every program on this one CPU core")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("bench-peers: no DISPLAY (make bench-peers starts Xvfb)")
    tuxpaint = shutil.which("tuxpaint")
    if not tuxpaint and args.only != "renderers":
        sys.exit("bench-peers: tuxpaint is not installed (make bench-peers installs it)")

    work = tempfile.mkdtemp(prefix="bench-peers-")
    bare, probe = build_helpers(work)
    game = [args.game, "--size", "540x960", "--assets", ROOT]
    board = lambda d: game + ["--data-dir", d, "--scene", "Pictolink", "--level", "1"]
    peers = [
        ("bare window", "still", lambda d: [bare], {}),
        ("Tux Paint", "still", lambda d: [tuxpaint, "--windowed", "--800x600", "--nosound", "--nolockfile"], {}),
        ("Pictolink", "consent", lambda d: game + ["--data-dir", d, "--scene", "Consent"], {}),
        ("Pictolink", "main menu", lambda d: game + ["--data-dir", d, "--scene", "MainMenu"], {}),
        ("Pictolink", "level-1 board", board, {}),
        ("Pictolink", "level-5 side game", lambda d: game + ["--data-dir", d, "--scene", "Pictolink", "--level", "5"], {}),
    ]
    # The first is the default start, also the peers' level-1 board.
    starts = [
        ("Pictolink", "level-1 board", board, {}),
        ("Pictolink --renderer software", "level-1 board", lambda d: board(d) + ["--renderer", "software"], {}),
        ("Pictolink --renderer gpu", "level-1 board", lambda d: board(d) + ["--renderer", "gpu"], {}),
        ("Pictolink SDL_RENDER_DRIVER=software", "level-1 board", board, {"SDL_RENDER_DRIVER": "software"}),
    ]
    runs = peers if args.only != "renderers" else []
    if args.only != "peers":
        runs = runs + [start for start in starts if start not in runs]
    results = {(name, screen): [] for name, screen, _, _ in runs}
    # One home per program for all rounds (its caches warm up as a player's
    # would), and a fresh save for every start.
    homes = {name: tempfile.mkdtemp(prefix="home-", dir=work) for name, _, _, _ in runs}
    for r in range(args.rounds):
        for name, screen, cmd, extra_env in runs:
            home = homes[name]
            save = tempfile.mkdtemp(prefix="save-", dir=work)
            # The X server and the page cache settle after the last program
            # ended, so no start pays for the one before it.
            time.sleep(args.gap)
            res = run_once(cmd(save), probe, args.settle, args.idle, home, extra_env, args.core)
            if res is None:
                print(f"round {r + 1}: {name} ({screen}) ended early", file=sys.stderr)
                continue
            results[(name, screen)].append(res)
            print(f"round {r + 1}: {name:36} {screen:18} window {res['window_s']:.3f} s  first frame "
                  f"{res['first_frame_s']:.3f} s  cpu {res['cpu_pct']:.2f} %  frames {res['frames']}  "
                  f"rss {res['rss_mb']:.1f} MB", file=sys.stderr)

    def med(key, name, screen):
        vals = [x[key] for x in results[(name, screen)] if x[key] == x[key]]
        return statistics.median(vals) if vals else float("nan")

    print(f"\nMedians of {args.rounds} interleaved rounds; {args.settle:g} s to settle, then {args.idle:g} s idle"
          + (f", every program on core {args.core}." if args.core is not None else "."))
    if args.only != "renderers":
        peers_table(runs, med)
    if args.only != "peers":
        starts_table(starts, results, med)
    shutil.rmtree(work, ignore_errors=True)


def starts_table(starts, results, med):
    """The game's renderer starts side by side: CPU over the idle period with its
    spread over the rounds, as a ratio to the window surface (--renderer software)."""
    surface = med("cpu_pct", starts[1][0], starts[1][1])
    print("\nThe game's window starts; CPU spread is min to max over the rounds, the ratio is to --renderer software.\n")
    print("| start | screen | idle CPU | spread | ratio | frames in idle | RSS |")
    print("|---|---|---|---|---|---|---|")
    for name, screen, _, _ in starts:
        cpu = [x["cpu_pct"] for x in results[(name, screen)]]
        spread = f"{min(cpu):.2f} to {max(cpu):.2f} %" if cpu else "-"
        c = med("cpu_pct", name, screen)
        ratio = f"{c / surface:.2f}x" if surface and surface == surface else "-"
        label = name if name != "Pictolink" else "Pictolink (--renderer auto)"
        print(f"| {label} | {screen} | {c:.2f} % | {spread} | {ratio} | {med('frames', name, screen):g} "
              f"| {med('rss_mb', name, screen):.0f} MB |")


def peers_table(runs, med):
    base = {k: med(k, "bare window", "still") for k in ("window_s", "first_frame_s", "cpu_pct", "frames", "rss_mb")}
    print("Ratios are to the bare window (RSS also as the difference).\n")
    print("| program | screen | to window | to first frame | idle CPU | frames in idle | RSS |")
    print("|---|---|---|---|---|---|---|")
    for name, screen, _, _ in runs:
        if name.startswith("Pictolink "):
            continue  # the renderer starts have their own table
        w, f = med("window_s", name, screen), med("first_frame_s", name, screen)
        c, n, m = med("cpu_pct", name, screen), med("frames", name, screen), med("rss_mb", name, screen)
        ratio = lambda v, b: f" ({v / b:.2f}x)" if b and b == b and name != "bare window" else ""
        diff = f" ({m - base['rss_mb']:+.0f} MB)" if name != "bare window" else ""
        print(f"| {name} | {screen} | {w:.3f} s{ratio(w, base['window_s'])} | {f:.3f} s{ratio(f, base['first_frame_s'])} "
              f"| {c:.2f} % | {n:g} | {m:.0f} MB{diff} |")


if __name__ == "__main__":
    main()
