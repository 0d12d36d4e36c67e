#!/usr/bin/env python3
"""Runs a command and checks its exit code and what it printed (standard output
and error together), line by line:

  expect_output.py --exit N [--only RE] [--once RE] [--never RE] [--unset VAR]
                   [--set VAR=VALUE] [--fresh DIR] -- COMMAND...

--only: it printed exactly one line, and that line matches RE.
--once: exactly one line matches RE.   --never: no line matches RE.
--fresh: DIR is emptied (made) before the run.
On failure it shows what the command printed."""
import argparse
import os
import re
import shutil
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exit", type=int, required=True)
    ap.add_argument("--only")
    ap.add_argument("--once", action="append", default=[])
    ap.add_argument("--never", action="append", default=[])
    ap.add_argument("--unset", action="append", default=[])
    ap.add_argument("--set", action="append", default=[])
    ap.add_argument("--fresh", action="append", default=[])
    ap.add_argument("command", nargs="+")
    args = ap.parse_args()

    for folder in args.fresh:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    env = dict(os.environ)
    for name in args.unset:
        env.pop(name, None)
    for pair in args.set:
        name, _, value = pair.partition("=")
        env[name] = value
    run = subprocess.run(args.command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=120)
    lines = run.stdout.decode(errors="replace").splitlines()

    faults = []
    if run.returncode != args.exit:
        faults.append(f"exit code {run.returncode}, expected {args.exit}")
    if args.only is not None and (len(lines) != 1 or not re.search(args.only, lines[0])):
        faults.append(f"expected one line matching {args.only!r}, got {len(lines)} lines")
    for pattern in args.once:
        n = sum(1 for line in lines if re.search(pattern, line))
        if n != 1:
            faults.append(f"{n} lines match {pattern!r}, expected one")
    for pattern in args.never:
        n = sum(1 for line in lines if re.search(pattern, line))
        if n:
            faults.append(f"{n} lines match {pattern!r}, expected none")
    if faults:
        print("\n".join(faults))
        print("--- it printed:")
        print("\n".join(lines))
        return 1
    print(f"ok: exit {run.returncode}, {len(lines)} line(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
