#!/usr/bin/env python3
"""Fails when the builds, the binaries or the scripts of the make targets use a
Debian package that no set-up script names, so that a package installed by hand
cannot hide a missing install step on a fresh machine.

What is used, found on this machine after the targets ran:
  - every system file the C and C++ builds read (the compilers' dependency
    files in each build folder) and the files CMake found (CMakeCache.txt);
  - every shared library the built programs load (ldd);
  - every command the Makefile, .ci/run, CMakeLists.txt and the scripts they
    call start, and every system path they name.
What is named: the package lists of tools/setup.sh, tools/web/setup.sh and
tools/fuzz.sh, and the packages the Makefile installs itself. A package counts
as named when a named one depends on it (Depends, Pre-Depends), or when every
Debian system has it (Essential, or Priority required).

usage: tools/check_setup.py [--root DIR] [--list]   (exit 1, naming each package)
--list prints every package used, with one file that shows it.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

SETUP_SCRIPTS = ["tools/setup.sh", "tools/web/setup.sh", "tools/fuzz.sh", "Makefile"]
ROOTS = ["Makefile", ".ci/run", "CMakeLists.txt"]
BUILD_GLOB = "build*"
# Words that start a command line but hand it on to another command.
WRAPPERS = {"env", "sudo", "exec", "command", "time", "nohup", "xargs", "flock", "taskset", "timeout",
            "xvfb-run", "dbus-run-session", "emcmake", "emmake", "then", "do", "else", "elif", "if",
            "while", "until", "!"}
PACKAGE = r"[a-z0-9][a-z0-9+.-]+"


# ---- what the set-up scripts name -------------------------------------------------

def strip_comments(text):
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))


def named_packages(text):
    """Package names in the bash arrays packages and need (=( ... ), +=( ... )) and after apt-get install."""
    text = strip_comments(text)
    names = set()
    for body in re.findall(r"\b(?:packages|need)\+?=\(([^)]*)\)", text):
        names.update(w for w in body.split() if re.fullmatch(PACKAGE, w))
    for line in re.findall(r"apt-get install ([^\n;&|]*)", text):
        names.update(w for w in line.split() if re.fullmatch(PACKAGE, w))
    return names


# ---- what the scripts run ------------------------------------------------------------

def shell_command_words(text, makefile=False):
    """The first word of each simple command (and of the command a wrapper such
    as env, sudo or xargs hands on to), in a shell script or a Makefile's recipes."""
    text = text.replace("\\\n", " ")
    lines, heredoc, body = [], None, []
    for line in text.splitlines():
        if heredoc:  # a here-document counts when it is a shell script itself
            if line.strip() != heredoc:
                body.append(line)
                continue
            if body and re.match(r"#!.*\b(?:ba)?sh\b", body[0]):
                lines.extend(body)
            heredoc, body = None, []
            continue
        if m := re.search(r"<<-?\s*[\"']?(\w+)[\"']?", line):
            heredoc = m.group(1)
        if makefile:
            if not line.startswith("\t"):
                continue
            line = line.strip().lstrip("@-").replace("$$", "$")
        if line.lstrip().startswith("#"):
            continue
        lines.append(re.sub(r"\s#.*$", "", line))
    text = "\n".join(lines)
    # Substitutions first, quoted or not; then quoted text stops counting.
    text = re.sub(r"\$\(\(", " ( ", text).replace("$(", " ; ").replace("`", " ; ")
    text = re.sub(r"\"(?:[^\"\\]|\\.)*\"|'[^']*'", " Q ", text)
    words = []
    for segment in re.split(r"&&|\|\||[;|(){}\n]", text):
        tokens = segment.split()
        while tokens and re.fullmatch(r"\w+=\S*", tokens[0]):
            tokens.pop(0)
        while tokens:
            word = tokens.pop(0)
            if word == "Q":  # a command held in a variable ("${as_root[@]}" apt-get ...)
                continue
            if not re.fullmatch(r"[A-Za-z_][\w.+-]*|!", word):
                break
            words.append(word)
            if word not in WRAPPERS:
                break
            # The wrapper's own options and values, then the command it runs.
            while tokens and (tokens[0].startswith(("-", "$", "Q")) or tokens[0].isdigit()
                              or re.fullmatch(r"\w+=\S*|[\d,-]+|\S*\{\}", tokens[0])):
                tokens.pop(0)
    return words


def python_command_words(text):
    """The first string of each list literal (a subprocess argument list) and shutil.which's argument."""
    words = re.findall(r"(?<![\w\])])\[\s*[\"']([A-Za-z_][\w.+-]*)[\"']", text)
    words += re.findall(r"shutil\.which\(\s*[\"']([^\"']+)[\"']", text)
    return words


def system_paths(text):
    return re.findall(r"(?<![\w/.])(/(?:usr|bin|sbin|lib|etc)/[\w.+/-]*\w)", text)


def scripts_reached(root):
    """ROOTS and every tracked script they name, and the scripts those name, in turn."""
    tracked = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True,
                             check=True).stdout.split()
    todo, seen = [r for r in ROOTS if os.path.exists(os.path.join(root, r))], set()
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
        for mention in set(re.findall(r"[\w./-]*[\w-]+\.(?:sh|py|mjs)\b", text)):
            mention = mention.lstrip("./")
            exact = [t for t in tracked if t == mention]
            near = [t for t in tracked if t.endswith("/" + mention.split("/")[-1])
                    and t.startswith(os.path.dirname(path))]
            found = exact or (near if len(near) == 1 else [])
            todo.extend(f for f in found if f not in seen)
    return sorted(seen)


# ---- who owns what ----------------------------------------------------------------------

def dpkg_owners():
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-len(".list")].split(":")[0]
        for line in open(listing, encoding="utf-8", errors="replace"):
            path = line.rstrip("\n")
            if path and not os.path.isdir(path):
                owners.setdefault(path, package)
    return owners


def owner(path, owners):
    for candidate in (os.path.normpath(path), os.path.realpath(path)):
        if candidate in owners:
            return owners[candidate]
        # Debian 12 merges /lib into /usr/lib; dpkg knows some files by either.
        for a, b in (("/usr/lib/", "/lib/"), ("/lib/", "/usr/lib/"), ("/usr/bin/", "/bin/"),
                     ("/bin/", "/usr/bin/"), ("/usr/sbin/", "/sbin/"), ("/sbin/", "/usr/sbin/")):
            if candidate.startswith(a) and b + candidate[len(a):] in owners:
                return owners[b + candidate[len(a):]]
    return None


def installed_packages():
    """name -> (depends on, provides, always there) for every installed package."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${Status}\t${Essential}\t${Priority}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
                         capture_output=True, text=True, check=True).stdout
    table = {}
    for line in out.splitlines():
        name, status, essential, priority, depends, provides = (line.split("\t") + [""] * 6)[:6]
        if not status.endswith(" installed"):
            continue
        deps = [[re.split(r"[\s:(]", alt.strip())[0] for alt in group.split("|")]
                for group in depends.split(",") if group.strip()]
        provided = [re.split(r"[\s(]", p.strip())[0] for p in provides.split(",") if p.strip()]
        table[name] = (deps, provided, essential == "yes" or priority == "required")
    return table


def closure(starts, table):
    providers = {}
    for name, (_, provided, _) in table.items():
        for p in provided:
            providers.setdefault(p, []).append(name)
    done, todo = set(), list(starts)
    while todo:
        name = todo.pop()
        for real in [name] + providers.get(name, []):
            if real in done or real not in table:
                continue
            done.add(real)
            for group in table[real][0]:
                todo.extend(group)
    return done


# ---- what the builds read and the programs load ----------------------------------------

def build_inputs(root):
    """(path, where) of every system file a build read or CMake found."""
    found = []
    for build in sorted(glob.glob(os.path.join(root, BUILD_GLOB))):
        if not os.path.isdir(build):
            continue
        name = os.path.relpath(build, root)
        for dirpath, _, files in os.walk(build):
            if "node_modules" in dirpath:
                continue
            for f in files:
                if f.endswith(".d") or f == "compiler_depend.make":
                    text = open(os.path.join(dirpath, f), encoding="utf-8", errors="replace").read()
                    for path in set(re.findall(r"(?<![\w.])(/[^\s:\\]+)", text)):
                        if not path.startswith(root) and os.path.isfile(path):
                            found.append((path, f"read by the build in {name}/"))
        cache = os.path.join(build, "CMakeCache.txt")
        if os.path.exists(cache):
            for key, value in re.findall(r"^([\w-]+):(?:FILEPATH|PATH|STRING|UNINITIALIZED)=(/\S+)$",
                                         open(cache, encoding="utf-8", errors="replace").read(), re.M):
                # Of CMake's own entries only the compilers and make are used; the rest
                # (CMAKE_LINKER, CMAKE_ADDR2LINE, ...) is whatever it happened to find.
                if value.startswith(root) or (key.startswith("CMAKE_") and not re.search(
                        r"_COMPILER$|^CMAKE_MAKE_PROGRAM$", key)):
                    continue
                if os.path.isdir(value):
                    # A package's CMake configuration; a folder such as /usr/include says nothing.
                    files = [os.path.join(value, f) for f in os.listdir(value)
                             if re.search(r"(?:Config|-config)\.cmake$", f)]
                    found.extend((f, f"found by CMake for {name}/") for f in files)
                elif os.path.isfile(value):
                    found.append((value, f"found by CMake for {name}/"))
    return found


def elf_programs(root):
    for build in sorted(glob.glob(os.path.join(root, BUILD_GLOB))):
        for dirpath, _, files in os.walk(build):
            if "CMakeFiles" in dirpath or "node_modules" in dirpath:
                continue
            for f in files:
                path = os.path.join(dirpath, f)
                if os.access(path, os.X_OK) and not os.path.islink(path):
                    with open(path, "rb") as handle:
                        if handle.read(4) == b"\x7fELF":
                            yield path


def loaded_libraries(root):
    found = []
    for program in elf_programs(root):
        run = subprocess.run(["ldd", program], capture_output=True, text=True)
        for path in re.findall(r"=> (/\S+)", run.stdout):
            found.append((path, f"loaded by {os.path.relpath(program, root)}"))
    return found


def commands_and_paths(root):
    found = []
    for script in scripts_reached(root):
        text = open(os.path.join(root, script), encoding="utf-8", errors="replace").read()
        if script.endswith(".py"):
            words = python_command_words(text)
        elif script.endswith(".mjs") or script.endswith(".txt"):
            words = []
        else:
            words = shell_command_words(text, makefile=script == "Makefile")
        for word in set(words):
            # Every match on PATH: one from a package counts even where another
            # (pyenv's python3, say) comes first.
            paths = [os.path.join(d, word) for d in os.environ.get("PATH", "").split(":") if d]
            paths = [p for p in paths if os.path.isfile(p) and os.access(p, os.X_OK)]
            if paths:
                found.append((paths, f"command '{word}' in {script}"))
        for path in set(system_paths(text)):
            if os.path.isfile(path):
                found.append((path, f"named in {script}"))
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--list", action="store_true", help="print every package used and why")
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    named = {}
    for script in SETUP_SCRIPTS:
        for name in named_packages(open(os.path.join(root, script), encoding="utf-8").read()):
            named.setdefault(name, script)
    table = installed_packages()
    unknown = sorted(n for n in named if n not in table)
    allowed = closure([n for n in named if n in table] + [n for n, v in table.items() if v[2]], table)

    owners = dpkg_owners()
    used, unpackaged = {}, {}
    for paths, where in build_inputs(root) + loaded_libraries(root) + commands_and_paths(root):
        paths = paths if isinstance(paths, list) else [paths]
        owned = [(p, owner(p, owners)) for p in paths]
        owned = [(p, o) for p, o in owned if o]
        if owned:
            used.setdefault(owned[0][1], (owned[0][0], where))
        elif where.startswith("command"):
            unpackaged.setdefault(paths[0], where)

    if args.list:
        for p in sorted(used):
            print(f"{p:<28} {used[p][0]}, {used[p][1]}")
    missing = sorted(p for p in used if p not in allowed)
    for p in missing:
        path, where = used[p]
        print(f"setup-check: {p} is used but no set-up script names it: {path}, {where}")
    for path, where in sorted(unpackaged.items()):
        print(f"setup-check: {path} ({where}) comes from no Debian package: a fresh machine lacks it")
    if unknown:
        # Those installed only when wanted (tuxpaint for bench-peers, npm where no node is on PATH).
        print(f"setup-check: note: named but not installed here: {' '.join(unknown)}")
    builds = [os.path.basename(b) for b in sorted(glob.glob(os.path.join(root, BUILD_GLOB))) if os.path.isdir(b)]
    if missing or unpackaged:
        print(f"setup-check: add {'them' if len(missing) > 1 else 'it'} to tools/setup.sh, or to the set-up "
              f"script of the target that needs {'them' if len(missing) > 1 else 'it'}")
        return 1
    print(f"setup-check: the {len(used)} packages used by {', '.join(builds) or 'no build'} and the scripts "
          f"are all named in {', '.join(SETUP_SCRIPTS)} or come with what they name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
