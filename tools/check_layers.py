#!/usr/bin/env python3
"""Checks that the build refuses includes that run up the layers.

Each probe is a one-file library the build configures (but never builds) with
the same links as a layer: it includes one header the layer may use, then one
it may not. The probe is compiled here with its own command from
compile_commands.json; it must fail, and on the forbidden header only.

usage: check_layers.py BUILD_DIR
"""

import json
import shlex
import subprocess
import sys
from pathlib import Path


def main() -> int:
    build = Path(sys.argv[1])
    commands = json.loads((build / "compile_commands.json").read_text())
    probes = [c for c in commands if "/layer_probes/" in c["file"]]
    if not probes:
        print("check_layers: no probes in compile_commands.json")
        return 1
    failures = 0
    for entry in sorted(probes, key=lambda c: c["file"]):
        source = Path(entry["file"])
        lines = source.read_text().splitlines()
        allowed = lines[0].split('"')[1]
        forbidden = lines[1].split('"')[1]
        args = shlex.split(entry["command"])
        # Only the preprocessor: no object file, and quick.
        out = args.index("-o")
        args = args[:out] + args[out + 2 :]
        args = [a for a in args if a != "-c"] + ["-E", "-o", "/dev/null"]
        run = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
        refused = f"{forbidden}: No such file or directory" in run.stderr
        reached_allowed = f"{allowed}: No such file" not in run.stderr
        if run.returncode != 0 and refused and reached_allowed:
            print(f"ok: {source.stem} refuses {forbidden}")
        else:
            failures += 1
            print(f"FAIL: {source.stem}: expected only {forbidden} to be refused")
            print(run.stderr.strip() or "(it compiled)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
