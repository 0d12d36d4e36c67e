#!/usr/bin/env python3
"""The cluster form at small scale: two local clickhouse-server instances, a
Distributed events table over one ReplacingMergeTree table on each, sharded by
install id, behind the same nginx. Batches for many installs, some sent twice,
end up spread over both shards and counted once.

Exit 77 (skipped) with the reason when the engines cannot be started here.
"""
import gzip
import json
import os
import random
import shutil
import ssl
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stack as analytics_stack  # noqa: E402


def post(stack, body):
    info = stack.info()
    req = urllib.request.Request(info["collector"], data=gzip.compress(body.encode()), method="POST")
    with open(info["token_file"]) as f:
        req.add_header("Authorization", "Bearer " + f.read().strip())
    req.add_header("Content-Encoding", "gzip")
    ctx = ssl.create_default_context(cafile=info["ca_file"])
    with urllib.request.urlopen(req, context=ctx, timeout=30) as r:
        return r.status


def main():
    missing = analytics_stack.engines_missing()
    if missing:
        print("SKIPPED: cannot start the analytics engines here: missing " + ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="pictolink-shards-")
    os.chmod(work, 0o755)  # nginx's workers run as nobody under root
    stack = analytics_stack.Stack(os.path.join(work, "stack"))
    try:
        try:
            stack.up(shards=2)
        except analytics_stack.StackError as e:
            print("SKIPPED: the analytics engines could not be started: %s" % e)
            return 77
        rng = random.Random(7)
        now = int(time.time() * 1000)
        installs = ["%032x" % rng.getrandbits(128) for _ in range(40)]
        sent = 0
        for install in installs:
            lines = []
            for seq in range(1, rng.randint(5, 30) + 1):
                lines.append(json.dumps({"v": 1, "install_id": install, "seq": seq, "session_id": "s" * 32,
                                         "kind": "start", "status": "start", "name": " Level %d Start" % seq,
                                         "level": seq, "client_ms": now - seq * 60000, "sent_ms": now,
                                         "dropped": 0}))
            sent += len(lines)
            body = "\n".join(lines) + "\n"
            assert post(stack, body) == 200
            if rng.random() < 0.3:
                assert post(stack, body) == 200  # the answer was lost: sent again
        # The Distributed table hands rows to the shards in the background.
        counts = []
        deadline = time.time() + 60
        while time.time() < deadline:
            counts = [int(stack.query("SELECT count() FROM pictolink.events_local FINAL", server=i).strip())
                      for i in range(2)]
            if sum(counts) >= sent:
                break
            time.sleep(0.3)
        total = int(stack.query("SELECT count() FROM pictolink.events FINAL").strip())
        distinct = int(stack.query("SELECT uniqExact(install_id, seq) FROM pictolink.events").strip())
        print("sent %d events; shards hold %s; counted %d, distinct %d" % (sent, counts, total, distinct))
        ok = True
        if min(counts) == 0:
            print("FAIL: the events are not spread over both shards")
            ok = False
        if total != sent or distinct != sent:
            print("FAIL: counted %d and %d distinct, sent %d" % (total, distinct, sent))
            ok = False
        return 0 if ok else 1
    finally:
        stack.down()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
