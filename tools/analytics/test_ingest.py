#!/usr/bin/env python3
"""Plays levels headless with the game's outbox pointed at nginx + ClickHouse
(started here, on free ports, in a folder of their own) and checks that every
event recorded arrives exactly once: across a lost answer, a collector that
answers 5xx, nginx killed in the middle of uploads and the game killed in the
middle of play. Also that the game verifies the certificate and that nginx
turns away what is not the game's.

usage: test_ingest.py PLAYER   (the pictolink_analytics_player program)
Exit 77 (skipped) with the reason when the engines cannot be started here.
"""
import gzip
import json
import os
import shutil
import signal
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stack as analytics_stack  # noqa: E402

SKIP = 77
PLAYER = None
STACK = None
WORK = None


def player_env(ca=True):
    info = STACK.info()
    env = dict(os.environ)
    env.update({"PICTOLINK_ANALYTICS_URL": info["collector"], "PICTOLINK_ANALYTICS_TOKEN_FILE": info["token_file"],
                "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"})
    if ca:
        env["PICTOLINK_ANALYTICS_CA_FILE"] = info["ca_file"]
    else:
        env.pop("PICTOLINK_ANALYTICS_CA_FILE", None)
    return env


def player_args(save, *extra):
    os.makedirs(save, exist_ok=True)
    return [PLAYER, "--save", save] + [str(x) for x in extra]


def play(save, *extra, ca=True, timeout=120):
    r = subprocess.run(player_args(save, *extra), env=player_env(ca), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, timeout=timeout)
    if r.returncode != 0:
        raise AssertionError("player failed (%d): %s" % (r.returncode, r.stderr))
    return json.loads(r.stdout.strip().splitlines()[-1])


def count(install, final=True):
    sql = "SELECT count() FROM pictolink.events %s WHERE install_id = '%s'" % ("FINAL" if final else "", install)
    return int(STACK.query(sql).strip())


def distinct(install):
    return int(STACK.query("SELECT uniqExact(seq) FROM pictolink.events WHERE install_id = '%s'" % install).strip())


def seqs(install):
    text = STACK.query("SELECT seq FROM pictolink.events FINAL WHERE install_id = '%s' ORDER BY seq" % install)
    return [int(x) for x in text.split()]


def post(body, headers=None, method="POST", path="/v1/events", token=True):
    info = STACK.info()
    url = info["collector"].replace("/v1/events", path)
    req = urllib.request.Request(url, data=body, method=method)
    if token:
        with open(info["token_file"]) as f:
            req.add_header("Authorization", "Bearer " + f.read().strip())
    for k, v in (headers or {}).items():
        req.add_header(k, v)
    ctx = ssl.create_default_context(cafile=info["ca_file"])
    try:
        with urllib.request.urlopen(req, context=ctx, timeout=30) as r:
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


def wait_until(check, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if check():
            return True
        time.sleep(0.1)
    return check()


class Ingest(unittest.TestCase):
    def assertArrivedOnce(self, summary):
        install, recorded = summary["install_id"], summary["recorded"]
        self.assertEqual(summary["pending"], 0, summary)
        self.assertGreater(recorded, 0)
        self.assertEqual(seqs(install), list(range(1, recorded + 1)), "every event, once, none missing")
        self.assertEqual(distinct(install), recorded)

    def test_levels_played_arrive_once_even_when_a_batch_is_sent_again(self):
        s = play(os.path.join(WORK, "a"), "--levels", 6)
        self.assertArrivedOnce(s)
        self.assertEqual(count(s["install_id"], final=False), s["recorded"])
        kinds = STACK.query("SELECT groupUniqArray(kind) FROM pictolink.events WHERE install_id = '%s'"
                            % s["install_id"])
        for kind in ("start", "complete", "fail"):
            self.assertIn(kind, kinds)
        # An answer lost on the way back: the device sends the same events again.
        rows = STACK.query("SELECT v, install_id, seq, session_id, kind, status, name, level, client_ms, sent_ms, "
                           "dropped FROM pictolink.events FINAL WHERE install_id = '%s' FORMAT JSONEachRow"
                           % s["install_id"])
        lines = [json.loads(x) for x in rows.splitlines()]
        for line in lines:
            for k in ("seq", "client_ms", "sent_ms", "dropped"):
                line[k] = int(line[k])
        body = gzip.compress(("\n".join(json.dumps(x) for x in lines) + "\n").encode())
        self.assertEqual(post(body, {"Content-Encoding": "gzip"}), 200)
        # Stored twice until a merge (which may come at any moment), counted once all along.
        self.assertEqual(count(s["install_id"]), s["recorded"], "counted once")
        # A merge already under way makes OPTIMIZE a no-op, so ask until the copies are one.
        def merged():
            STACK.query("OPTIMIZE TABLE pictolink.events FINAL")
            return count(s["install_id"], final=False) == s["recorded"]

        self.assertTrue(wait_until(merged, 60), "merged to one copy")

    def test_events_wait_through_5xx_and_arrive_once_after(self):
        save = os.path.join(WORK, "b")
        STACK.stop("clickhouse0", signal.SIGKILL)  # nginx answers 502 for every batch
        try:
            first = play(save, "--levels", 4, "--drain-ms", 1500)
        finally:
            STACK.start("clickhouse0")
        self.assertGreater(first["pending"], 0)
        self.assertGreaterEqual(first["status"], 500)
        self.assertEqual(count(first["install_id"]), 0)
        later = play(save, "--levels", 2)
        self.assertEqual(later["install_id"], first["install_id"])
        self.assertArrivedOnce(later)

    def test_nginx_killed_in_the_middle_of_uploads_loses_and_doubles_nothing(self):
        save = os.path.join(WORK, "c")
        proc = subprocess.Popen(player_args(save, "--levels", 80, "--pace-ms", 40, "--interval-ms", 50),
                                env=player_env(), stdout=subprocess.PIPE, text=True)
        try:
            # Uploads are under way once rows arrive.
            self.assertTrue(wait_until(lambda: int(STACK.query("SELECT count() FROM pictolink.events").strip()) > 0
                                       and self._rows_from_run(save), 60))
            STACK.stop("nginx", signal.SIGKILL)
            time.sleep(1.0)
            STACK.start("nginx")
            out, _ = proc.communicate(timeout=180)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        summary = json.loads(out.strip().splitlines()[-1])
        if summary["pending"] > 0:
            # The run ended inside a back-off: the next start sends the rest.
            summary = play(save, "--levels", 0)
        self.assertArrivedOnce(summary)

    def _rows_from_run(self, save):
        # The install id is in the run's save once it recorded anything.
        db = os.path.join(save, "save.db")
        if not os.path.exists(db):
            return False
        try:
            with sqlite3.connect(db, timeout=1) as c:
                row = c.execute("SELECT install_id FROM analytics_install").fetchone()
        except sqlite3.Error:
            return False
        return bool(row) and count(row[0]) > 0

    def test_a_game_killed_in_play_sends_the_rest_on_its_next_run(self):
        save = os.path.join(WORK, "d")
        proc = subprocess.Popen(player_args(save, "--levels", 200, "--pace-ms", 20, "--interval-ms", 100),
                                env=player_env(), stdout=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_until(lambda: self._rows_from_run(save), 60))
            time.sleep(0.3)
        finally:
            proc.kill()
            proc.wait()
        self.assertArrivedOnce(play(save, "--levels", 1))

    def test_the_game_checks_the_collectors_certificate(self):
        s = play(os.path.join(WORK, "e"), "--levels", 1, "--drain-ms", 1500, ca=False)
        self.assertEqual(s["status"], 0)
        self.assertIn("certificate", s["error"].lower())
        self.assertGreater(s["pending"], 0)
        self.assertEqual(count(s["install_id"]), 0)

    def test_nginx_turns_away_what_is_not_a_batch_of_the_game(self):
        before = STACK.query("SELECT count() FROM pictolink.events").strip()
        line = {"v": 1, "install_id": "f" * 32, "seq": 1, "session_id": "s", "kind": "start", "status": "start",
                "name": " Level 1 Start", "level": 1, "client_ms": 1, "sent_ms": 1, "dropped": 0}
        good = (json.dumps(line) + "\n").encode()
        cases = [
            ("no token", dict(body=good, token=False), 401),
            ("wrong token", dict(body=good, token=False, headers={"Authorization": "Bearer nope"}), 401),
            ("SQL in the address", dict(body=good, path="/v1/events?query=DROP%20TABLE%20pictolink.events"), 400),
            ("not a POST", dict(body=None, method="GET"), 403),
            ("other encoding", dict(body=good, headers={"Content-Encoding": "br"}), 415),
            ("oversized", dict(body=b" " * (2 * 1024 * 1024)), 413),
            ("ClickHouse's own address", dict(body=b"SELECT 1", path="/"), 404),
        ]
        for name, kw, status in cases:
            with self.subTest(name):
                self.assertEqual(post(kw.pop("body"), **kw), status)
        for name, body in [("malformed JSON", good + b'{"v": 1, "seq": \n'), ("a wrong type", good + b'{"v": "x"}\n'),
                           ("an unknown field", good + b'{"v": 1, "email": "a@b"}\n')]:
            with self.subTest(name):
                self.assertEqual(post(body), 400, "refused whole, as the sender's fault")
        self.assertEqual(STACK.query("SELECT count() FROM pictolink.events").strip(), before, "nothing written")
        self.assertEqual(STACK.query("EXISTS TABLE pictolink.events").strip(), "1")

    def test_a_later_row_under_anothers_event_id_does_not_replace_it(self):
        s = play(os.path.join(WORK, "f"), "--levels", 1)
        self.assertArrivedOnce(s)
        time.sleep(1.1)  # arrival times are whole seconds
        forged = {"v": 1, "install_id": s["install_id"], "seq": 1, "session_id": "0" * 32, "kind": "complete",
                  "status": "start", "name": " Level 99 Complete", "level": 99, "client_ms": 1, "sent_ms": 1,
                  "dropped": 0}
        self.assertEqual(post((json.dumps(forged) + "\n").encode()), 200)
        name = STACK.query("SELECT name FROM pictolink.events FINAL WHERE install_id = '%s' AND seq = 1"
                           % s["install_id"])
        self.assertEqual(name.strip(), "Level 1 Start")

    def test_only_the_games_own_web_pages_may_post_from_a_browser(self):
        info = STACK.info()
        ctx = ssl.create_default_context(cafile=info["ca_file"])
        for origin, allowed in (("https://play.pictolink.test", "https://play.pictolink.test"),
                                ("https://elsewhere.test", None)):
            req = urllib.request.Request(info["collector"], method="OPTIONS",
                                         headers={"Origin": origin, "Access-Control-Request-Method": "POST"})
            with urllib.request.urlopen(req, context=ctx, timeout=30) as r:
                self.assertEqual(r.status, 204)
                self.assertEqual(r.headers.get("Access-Control-Allow-Origin"), allowed)

    def test_the_game_sends_only_where_it_is_told_to(self):
        game = os.path.join(os.path.dirname(PLAYER), "pictolink")
        data = os.path.join(WORK, "game")
        os.makedirs(data)
        with sqlite3.connect(os.path.join(data, "save.db")) as c:
            c.execute("CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)")
            c.execute("INSERT INTO kv VALUES('IsFirstTime', 1)")  # consent given earlier
        run = [game, "--headless", "--scene", "Pictolink", "--quit-after", "1", "--data-dir", data]

        def outbox():
            with sqlite3.connect(os.path.join(data, "save.db")) as c:
                install = c.execute("SELECT install_id FROM analytics_install").fetchone()[0]
                return install, c.execute("SELECT count(*) FROM analytics_outbox").fetchone()[0]

        plain = {k: v for k, v in player_env().items() if not k.startswith("PICTOLINK_ANALYTICS_")}
        subprocess.run(run, env=plain, check=True, timeout=60, stdout=subprocess.DEVNULL)
        install, waiting = outbox()
        self.assertEqual(waiting, 1, "the level's start waits on the device")
        self.assertEqual(count(install), 0, "no collector configured: nothing sent")
        subprocess.run(run, env=player_env(), check=True, timeout=60, stdout=subprocess.DEVNULL)
        self.assertEqual(outbox(), (install, 0))
        names = STACK.query("SELECT name FROM pictolink.events FINAL WHERE install_id = '%s' ORDER BY seq" % install)
        self.assertEqual(names.splitlines(), [" Level 1 Start"] * 2, "both runs' starts, sent as the game ended")

    def test_a_flood_from_one_client_is_slowed_with_429(self):
        answers = []
        deadline = time.time() + 60

        # Until the limit shows (or a minute passes): a slow machine floods more slowly.
        def flood():
            while 429 not in answers and time.time() < deadline and len(answers) < 5000:
                answers.append(post(b"", token=True))

        threads = [threading.Thread(target=flood) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertIn(429, answers)


def main():
    global PLAYER, STACK, WORK
    PLAYER = sys.argv[1]
    missing = analytics_stack.engines_missing()
    if missing:
        print("SKIPPED: cannot start the analytics engines here: missing " + ", ".join(missing))
        return SKIP
    WORK = tempfile.mkdtemp(prefix="pictolink-ingest-")
    os.chmod(WORK, 0o755)  # nginx's workers run as nobody under root
    STACK = analytics_stack.Stack(os.path.join(WORK, "stack"))
    os.environ["PICTOLINK_GAME_ORIGINS"] = "https://play.pictolink.test"
    try:
        try:
            STACK.up(rate=30, burst=60)
        except analytics_stack.StackError as e:
            print("SKIPPED: the analytics engines could not be started: %s" % e)
            return SKIP
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        return 0 if result.wasSuccessful() else 1
    finally:
        STACK.down()
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
