#!/usr/bin/env python3
"""The level dashboard in headless Chromium against a seeded data set: it
renders its charts and table, and every figure matches the truth computed here
from the seeded events (not from SQL). Seeded through the game's ingest path,
with batches sent twice and events outside the date range.

usage: test_dashboard.py SCREENSHOT_DIR
"""
import base64
import datetime
import gzip
import hashlib
import json
import os
import random
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import stack as analytics_stack  # noqa: E402

DAY = 86400000


def seed_events(rng, start_ms):
    """Installs that play levels 1.. with wins, fails, power-ups and reward ads, as the game reports them."""
    installs = {}
    for n in range(30):
        install = "%032x" % rng.getrandbits(128)
        events, seq, t = [], 0, start_ms + rng.randint(0, 3) * DAY + n * 1000
        top = rng.choice([1, 2, 2, 3, 3, 4, 5, 6])

        def add(kind, name, level):
            nonlocal seq, t
            seq += 1
            t += 5000
            events.append({"v": 1, "install_id": install, "seq": seq, "session_id": "%032x" % n, "kind": kind,
                           "status": "design" if kind == "design" else "start", "name": name, "level": level,
                           "client_ms": t, "sent_ms": t + 1000, "dropped": 0})

        for level in range(1, top + 1):
            while True:
                add("start", " Level %d Start" % level, level)
                if rng.random() < 0.3:
                    add("design", "Hint used", level)
                if rng.random() < 0.1:
                    add("design", "AutoFill used", level)
                if level == top and rng.random() < 0.4:
                    break  # left mid-level
                if rng.random() < 0.35 * level / 3:
                    add("fail", " Level %d Failed" % level, level)
                    continue
                add("complete", " Level %d Complete" % level, level)
                if rng.random() < 0.2:
                    add("design", "Reward ad 2", level)
                break
        installs[install] = events
    return installs


def truth(installs):
    per = {}
    attempts = {}
    furthest = {}
    for install, events in installs.items():
        for e in events:
            L = e["level"]
            p = per.setdefault(L, {"players": set(), "starts": 0, "completes": 0, "fails": 0, "hints": 0,
                                   "autofills": 0, "ads": 0})
            if e["kind"] == "start":
                p["players"].add(install)
                p["starts"] += 1
                attempts.setdefault((install, L), [0, 0])[0] += 1
                furthest[install] = max(furthest.get(install, 0), L)
            elif e["kind"] == "complete":
                p["completes"] += 1
                attempts.setdefault((install, L), [0, 0])[1] += 1
            elif e["kind"] == "fail":
                p["fails"] += 1
            elif e["name"] == "Hint used":
                p["hints"] += 1
            elif e["name"] == "AutoFill used":
                p["autofills"] += 1
            elif e["name"].startswith("Reward ad"):
                p["ads"] += 1
    rows = []
    for L in sorted(per):
        p = per[L]
        wins = [a for (i, lv), (a, w) in attempts.items() if lv == L and w > 0]
        med = statistics.median(wins) if wins else None
        pct = lambda n: "%.1f %%" % (100 * n / p["starts"] if p["starts"] else 0)
        rows.append([str(L), str(len(p["players"])), str(p["starts"]), pct(p["completes"]), pct(p["fails"]),
                     "–" if med is None else ("%g" % med), str(sum(1 for v in furthest.values() if v == L)),
                     str(p["hints"]), str(p["autofills"]), str(p["ads"])])
    return rows


def post(stack, lines):
    info = stack.info()
    body = gzip.compress(("\n".join(json.dumps(x) for x in lines) + "\n").encode())
    req = urllib.request.Request(info["collector"], data=body, method="POST")
    with open(info["token_file"]) as f:
        req.add_header("Authorization", "Bearer " + f.read().strip())
    req.add_header("Content-Encoding", "gzip")
    with urllib.request.urlopen(req, context=ssl.create_default_context(cafile=info["ca_file"]), timeout=30) as r:
        assert r.status == 200, r.status


def spki_pin(cert):
    der = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], check=True, stdout=subprocess.PIPE)
    key = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=der.stdout, check=True,
                         stdout=subprocess.PIPE).stdout
    return base64.b64encode(hashlib.sha256(key).digest()).decode()


def main():
    shots = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/analytics-dashboard")
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pictolink-dashboard-")
    os.chmod(work, 0o755)  # nginx's workers run as nobody under root
    stack = analytics_stack.Stack(os.path.join(work, "stack"))
    try:
        stack.up()
        rng = random.Random(23)
        start = datetime.datetime(2026, 3, 2, tzinfo=datetime.timezone.utc)
        start_ms = int(start.timestamp() * 1000)
        inside = seed_events(rng, start_ms)
        outside = seed_events(rng, start_ms - 40 * DAY)  # a month before the range
        for installs in (inside, outside):
            for events in installs.values():
                post(stack, events)
                if rng.random() < 0.3:
                    post(stack, events)  # sent again: must not count twice
        expected = truth(inside)
        info = stack.info()
        url = info["dashboard"] + "?from=%s&to=%s" % (start.date().isoformat(),
                                                      (start + datetime.timedelta(days=6)).date().isoformat())
        out = subprocess.run(["node", os.path.join(HERE, "test", "dashboard.mjs"), url, "studio",
                              stack.state["secrets"]["dashboard"], spki_pin(os.path.join(stack.dir, "tls",
                                                                                          "server.crt")),
                              os.path.join(shots, "dashboard.png")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=180)
        if out.returncode != 0:
            print(out.stderr)
            return 1
        page = json.loads(out.stdout.strip().splitlines()[-1])
        ok = True
        if page["ready"] != "1" or page["errors"]:
            print("FAIL: the page did not render: %s %s" % (page["status"], page["errors"]))
            ok = False
        if page["charts"] != [True, True, True]:
            print("FAIL: charts drawn: %s" % page["charts"])
            ok = False
        if page["rows"] != expected:
            print("FAIL: the table differs from the seeded truth")
            for got, want in zip(page["rows"] + [None] * 10, expected + [None] * 10):
                if got != want:
                    print("  page %s\n  want %s" % (got, want))
            ok = False
        print("dashboard: %s; screenshot %s" % (page["status"],
                                                         os.path.join(shots, "dashboard.png")))
        return 0 if ok else 1
    finally:
        stack.down()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
