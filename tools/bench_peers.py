#!/usr/bin/env python3
"""Pictolink side by side with two peers under the current X display (make
bench-peers runs it under Xvfb): a bare SDL2 window of our own and Tux Paint;
and the game's four ways to start its window on one screen (a level-1 board
with the first-time hint hand): the default (--renderer auto), --renderer
software (the window surface), --renderer gpu (OpenGL, under Xvfb Mesa's
software rasteriser) and the default with SDL_RENDER_DRIVER=software.

Each round starts every program once per screen, interleaved: start to visible
window and to first frame, then, after the screen settles, CPU time, frames put
on screen, heap calls of every library and the main thread's wake-ups over the
idle period (and over its second half, past what a screen does as it starts),
and the resident memory at its end. A last run per round taps an
animated board and times each tap to the present that shows it. Prints the
machine, the medians with their spread (lowest to highest) and the ratios to
the bare window. Numbers only, no verdicts."""
import argparse
import os
import platform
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
    """frames, window ns, first frame ns, heap calls so far. The probe rewrites
    its line in place: two equal reads in a row are a whole one."""
    last = None
    for _ in range(20):
        try:
            with open(path) as f:
                text = f.read()
        except OSError:
            return 0, 0, 0, 0
        if text == last:
            try:
                fields = [int(x) for x in text.split()]
            except ValueError:
                return 0, 0, 0, 0
            return tuple(fields + [0] * (4 - len(fields)))[:4]
        last = text
    return 0, 0, 0, 0


def main_thread_switches(pid):
    """Context switches of the main thread (each sleep that ends is one)."""
    n = 0
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                n += int(line.split()[1])
    return n


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()[0]
    cpus = len(os.sched_getaffinity(0))
    return f"{model}, {cpus} cores usable ({os.cpu_count()} in all), load {load:.1f} at the start; {platform.system()} {platform.release()}"


class Tapper:
    """Presses and releases the first mouse button through the X test extension,
    from this process: the time taken just before the request is flushed is the
    time the press leaves for the program (no helper process to start)."""

    def __init__(self):
        import ctypes
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("bench-peers: cannot open the X display for taps")

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        t = time.monotonic_ns()
        self.x11.XFlush(self.display)
        return t

    def tap(self, x, y):
        """Moves to (x, y), presses, and releases a tenth of a second later; returns
        the release's time: a tap takes effect when the finger lifts."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.05)
        self.button(True)
        time.sleep(0.1)
        return self.button(False)


TAPPER = None


def run_once(cmd, probe, settle, idle, home, taps=0, extra_env=None, core=None):
    """One start: seconds to window and first frame, CPU %, frames, heap calls
    and main-thread wake-ups over the idle period, RSS in MB at its end; with
    taps, the milliseconds from each tap to the present that shows it."""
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
    latencies = []
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            return None
        frames0, _, _, heap0 = read_probe(probe_file)
        ticks0 = cpu_ticks(proc.pid)
        wakes0 = main_thread_switches(proc.pid)
        if taps:
            # The 540 x 960 window is centred on the screen: the tap picks the top-left
            # card of level 1 and the next puts it down again, while the hint hand moves.
            global TAPPER
            TAPPER = TAPPER or Tapper()
            sent = []
            for _ in range(taps):
                sent.append(TAPPER.tap(242 + 140, 32 + 440))
                time.sleep(max(0.0, idle / taps - 0.15))
            try:
                with open(probe_file + ".taps") as f:
                    shown = sorted(int(x) for x in f.read().split())
            except OSError:
                shown = []
            for t in sent:
                after = [p for p in shown if p >= t]
                if after:
                    latencies.append((after[0] - t) / 1e6)
        else:
            # Halfway, once what the screen does at its start (a banner sliding
            # in, first poses) is over: the heap calls of its steady frames.
            time.sleep(idle / 2)
            framesMid, _, _, heapMid = read_probe(probe_file)
            time.sleep(idle / 2)
        ticks1 = cpu_ticks(proc.pid)
        wakes1 = main_thread_switches(proc.pid)
        nthreads = threads(proc.pid)
        frames1, window, first, heap1 = read_probe(probe_file)
        if taps:
            framesMid, heapMid = frames0, heap0
        rss = rss_kb(proc.pid) / 1024.0
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        for f in (probe_file, probe_file + ".taps", probe_file + ".part"):
            if os.path.exists(f):
                os.unlink(f)
    frames = frames1 - frames0
    return {
        "window_s": (window - start) / 1e9 if window else float("nan"),
        "first_frame_s": (first - start) / 1e9 if first else float("nan"),
        "cpu_pct": 100.0 * (ticks1 - ticks0) / TICK / idle,
        "frames": frames,
        "heap_per_frame": (heap1 - heap0) / frames if frames else float("nan"),
        "heap_per_late_frame": (heap1 - heapMid) / (frames1 - framesMid) if frames1 > framesMid else float("nan"),
        "heap_per_s": (heap1 - heap0) / idle,
        "wakeups_per_s": (wakes1 - wakes0) / idle,
        "threads": nthreads,
        "rss_mb": rss,
        "taps_ms": latencies,
    }


def spread(vals, fmt):
    vals = [v for v in vals if v == v]
    if not vals:
        return "n/a"
    m = statistics.median(vals)
    if len(vals) == 1 or min(vals) == max(vals):
        return fmt.format(m)
    return f"{fmt.format(m)} ({fmt.format(min(vals))} to {fmt.format(max(vals))})"


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--settle", type=float, default=4.0, help="seconds before the idle period")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of the idle period")
    ap.add_argument("--gap", type=float, default=1.0, help="seconds between one program's end and the next start")
    ap.add_argument("--taps", type=int, default=20, help="taps on the animated board per round")
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "pictolink"))
    ap.add_argument("--before", help="another build of the game to run beside it in the same rounds")
    ap.add_argument("--cpus", help="run every program on these cores only (taskset list, e.g. 0,1)")
    ap.add_argument("--core", type=int, help="run every program on this one CPU core")
    ap.add_argument("--only", choices=("all", "peers", "renderers"), default="all",
                    help="the peers, the game's renderer starts, or both")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("bench-peers: no DISPLAY (make bench-peers starts Xvfb)")
    tuxpaint = shutil.which("tuxpaint")
    if not tuxpaint and args.only != "renderers":
        sys.exit("bench-peers: tuxpaint is not installed (make bench-peers installs it)")

    work = tempfile.mkdtemp(prefix="bench-peers-")
    bare, probe = build_helpers(work)
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    games = [("Pictolink", args.game)] + ([("before", args.before)] if args.before else [])
    runs = [
        ("bare window", "still", lambda d: pin + [bare], 0, {}),
        ("Tux Paint", "still", lambda d: pin + [tuxpaint, "--windowed", "--800x600", "--nosound", "--nolockfile"], 0, {}),
    ]
    for name, path in games:
        game = pin + [path, "--size", "540x960", "--assets", ROOT]
        runs += [
            (name, "consent", lambda d, g=game: g + ["--data-dir", d, "--scene", "Consent"], 0, {}),
            (name, "main menu", lambda d, g=game: g + ["--data-dir", d, "--scene", "MainMenu"], 0, {}),
            (name, "level-1 board", lambda d, g=game: g + ["--data-dir", d, "--scene", "Pictolink", "--level", "1"], 0, {}),
            (name, "level-5 side game", lambda d, g=game: g + ["--data-dir", d, "--scene", "Pictolink", "--level", "5"], 0,
             {}),
            (name, "taps on the hint board", lambda d, g=game: g + ["--data-dir", d, "--scene", "Pictolink", "--level", "1"],
             args.taps, {}),
        ]
    board = lambda d: pin + [args.game, "--size", "540x960", "--assets", ROOT, "--data-dir", d, "--scene", "Pictolink",
                             "--level", "1"]
    # The first is the default start, also the peers' level-1 board.
    starts = [
        ("Pictolink", "level-1 board", board, 0, {}),
        ("Pictolink --renderer software", "level-1 board", lambda d: board(d) + ["--renderer", "software"], 0, {}),
        ("Pictolink --renderer gpu", "level-1 board", lambda d: board(d) + ["--renderer", "gpu"], 0, {}),
        ("Pictolink SDL_RENDER_DRIVER=software", "level-1 board", board, 0, {"SDL_RENDER_DRIVER": "software"}),
    ]
    if args.only == "renderers":
        runs = []
    if args.only != "peers":
        runs += [s for s in starts if (s[0], s[1]) not in {(r[0], r[1]) for r in runs}]
    results = {(name, screen): [] for name, screen, _, _, _ in runs}
    print(f"Machine: {machine()}", file=sys.stderr)
    # One home per program for all rounds (its caches warm up as a player's
    # would), and a fresh save for every start.
    homes = {name: tempfile.mkdtemp(prefix="home-", dir=work) for name, _, _, _, _ in runs}
    for r in range(args.rounds):
        for name, screen, cmd, taps, extra_env in runs:
            home = homes[name]
            save = tempfile.mkdtemp(prefix="save-", dir=work)
            # The X server and the page cache settle after the last program
            # ended, so no start pays for the one before it.
            time.sleep(args.gap)
            res = run_once(cmd(save), probe, args.settle, args.idle, home, taps, extra_env, args.core)
            if res is None:
                print(f"round {r + 1}: {name} ({screen}) ended early", file=sys.stderr)
                continue
            results[(name, screen)].append(res)
            tap = ""
            if res["taps_ms"]:
                t = sorted(res["taps_ms"])
                tap = f"  taps p50 {statistics.median(t):.1f} ms max {t[-1]:.1f} ms ({len(t)})"
            print(f"round {r + 1}: {name:10} {screen:22} window {res['window_s']:.3f} s  first frame "
                  f"{res['first_frame_s']:.3f} s  cpu {res['cpu_pct']:.2f} %  frames {res['frames']}  "
                  f"heap/frame {res['heap_per_frame']:.1f} ({res['heap_per_late_frame']:.1f} late)  heap/s {res['heap_per_s']:.0f}  "
                  f"wake-ups/s {res['wakeups_per_s']:.1f}  threads {res['threads']}  rss {res['rss_mb']:.1f} MB{tap}",
                  file=sys.stderr)

    def vals(key, name, screen):
        return [x[key] for x in results.get((name, screen), [])]

    def med(key, name, screen):
        v = [x for x in vals(key, name, screen) if x == x]
        return statistics.median(v) if v else float("nan")

    base = {k: med(k, "bare window", "still") for k in ("window_s", "first_frame_s", "rss_mb")}
    print(f"\nMachine: {machine()}")
    print(f"Medians of {args.rounds} interleaved rounds (lowest to highest in brackets); {args.settle:g} s to settle, "
          f"then {args.idle:g} s idle.{' Pinned to cores ' + args.cpus + '.' if args.cpus else ''}")
    print("Ratios are to the bare window in the same run.\n")
    print("| program | screen | to window | to first frame | idle CPU | frames in idle | heap calls a frame "
          "| the same, second half | main-thread wake-ups a second | threads | RSS |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name, screen, _, taps, _ in runs:
        if taps or (name, screen) in {(x[0], x[1]) for x in starts[1:]}:
            continue
        w, f, m = med("window_s", name, screen), med("first_frame_s", name, screen), med("rss_mb", name, screen)
        ratio = lambda v, b: f" ({v / b:.2f}x)" if b and b == b and name != "bare window" else ""
        print(f"| {name} | {screen} | {w:.3f} s{ratio(w, base['window_s'])} | {f:.3f} s{ratio(f, base['first_frame_s'])} "
              f"| {spread(vals('cpu_pct', name, screen), '{:.2f} %')} | {spread(vals('frames', name, screen), '{:g}')} "
              f"| {spread(vals('heap_per_frame', name, screen), '{:.0f}')} "
              f"| {spread(vals('heap_per_late_frame', name, screen), '{:.1f}')} "
              f"| {spread(vals('wakeups_per_s', name, screen), '{:.1f}')} | {med('threads', name, screen):g} "
              f"| {spread(vals('rss_mb', name, screen), '{:.0f} MB')} |")
    tapped = [(name, screen) for name, screen, _, taps, _ in runs if taps]
    if tapped:
        print("\n| program | tap to the present that shows it (animated board) | p50 | p99 | taps |")
        print("|---|---|---|---|---|")
        for key in tapped:
            t = sorted(x for r in results[key] for x in r["taps_ms"])
            if not t:
                print(f"| {key[0]} | {key[1]} | n/a | n/a | 0 |")
                continue
            p99 = t[min(len(t) - 1, int(0.99 * (len(t) - 1) + 0.5))]
            print(f"| {key[0]} | {key[1]} | {statistics.median(t):.1f} ms | {p99:.1f} ms | {len(t)} |")
    if args.only != "peers":
        starts_table(starts, results, med)
    if args.only != "renderers":
        levels_table(os.path.join(os.path.dirname(args.game), "pictolink_memory_bench"), work)
    shutil.rmtree(work, ignore_errors=True)


def levels_table(bench, work):
    """Resident memory over 500 new levels shown in a real window on this display,
    each skipped after half a second of frames (pictolink_memory_bench --window)."""
    if not os.path.exists(bench):
        print(f"\nno {bench}: memory over levels in a window not measured")
        return
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", HOME=work)
    run = subprocess.run([bench, "--window", "--frames", "30"], env=env, capture_output=True, text=True)
    rows = [line.split() for line in run.stdout.splitlines() if line.startswith("level ")]
    if run.returncode != 0 or not rows:
        print(f"\nmemory over levels in a window: not measured ({run.stderr.strip() or 'no output'})")
        return
    print("\nMemory over 500 new levels in a real window, each skipped after half a second of frames:\n")
    print("| level | RSS | textures held |")
    print("|---|---|---|")
    for f in rows:
        print(f"| {f[1]} | {float(f[3]):.1f} MB | {float(f[5]):.1f} MB |")


def starts_table(starts, results, med):
    """The game's renderer starts side by side: CPU over the idle period with its
    spread over the rounds, as a ratio to the window surface (--renderer software)."""
    surface = med("cpu_pct", starts[1][0], starts[1][1])
    print("\nThe game's window starts; CPU spread is min to max over the rounds, the ratio is to --renderer software.\n")
    print("| start | screen | idle CPU | spread | ratio | frames in idle | RSS |")
    print("|---|---|---|---|---|---|---|")
    for name, screen, _, _, _ in starts:
        cpu = [x["cpu_pct"] for x in results[(name, screen)]]
        spread = f"{min(cpu):.2f} to {max(cpu):.2f} %" if cpu else "-"
        c = med("cpu_pct", name, screen)
        ratio = f"{c / surface:.2f}x" if surface and surface == surface else "-"
        label = name if name != "Pictolink" else "Pictolink (--renderer auto)"
        print(f"| {label} | {screen} | {c:.2f} % | {spread} | {ratio} | {med('frames', name, screen):g} "
              f"| {med('rss_mb', name, screen):.0f} MB |")


if __name__ == "__main__":
    main()
