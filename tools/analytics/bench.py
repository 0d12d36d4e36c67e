#!/usr/bin/env python3
"""make bench-analytics: many installs through the game's upload code into the
local stack (on 127.0.0.1, stopped afterwards). Reports events per second
ingested, the upload latency (p50, p99) and ClickHouse's bytes per event.

usage: bench.py LOAD_PROGRAM [--installs N] [--events N] [--concurrent N]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stack as analytics_stack  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("load")
    ap.add_argument("--installs", type=int, default=10000)
    ap.add_argument("--events", type=int, default=200)
    ap.add_argument("--concurrent", type=int, default=32)
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="pictolink-bench-analytics-")
    os.chmod(work, 0o755)
    stack = analytics_stack.Stack(os.path.join(work, "stack"))
    try:
        # A benchmark drives many installs from one address: the per-client limit is lifted.
        stack.up(rate=100000, burst=100000)
        info = stack.info()
        env = dict(os.environ, PICTOLINK_ANALYTICS_URL=info["collector"], PICTOLINK_ANALYTICS_CA_FILE=info["ca_file"],
                   PICTOLINK_ANALYTICS_TOKEN_FILE=info["token_file"])
        out = subprocess.run([a.load, "--installs", str(a.installs), "--events", str(a.events), "--concurrent",
                              str(a.concurrent)], env=env, stdout=subprocess.PIPE, text=True)
        result = json.loads(out.stdout.strip().splitlines()[-1])
        stack.query("OPTIMIZE TABLE pictolink.events FINAL")
        rows, size = stack.query("SELECT sum(rows), sum(bytes_on_disk) FROM system.parts "
                                 "WHERE database = 'pictolink' AND table = 'events' AND active").split()
        counted = int(stack.query("SELECT count() FROM pictolink.events FINAL").strip())
        result.update({"rows_counted": counted, "bytes_per_event": round(int(size) / max(1, int(rows)), 1)})
        print(json.dumps(result, indent=2))
        return 0 if out.returncode == 0 and counted == result["events_sent"] else 1
    finally:
        stack.down()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
