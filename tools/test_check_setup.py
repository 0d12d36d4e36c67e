"""How tools/check_setup.py reads the set-up scripts and finds the commands a
script starts: a command it misses is a package it cannot ask for."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_setup  # noqa: E402


class ReadsScripts(unittest.TestCase):
    def test_names_from_package_arrays_and_apt_get_install(self):
        text = """
packages=(
  build-essential cmake
  # a comment with words-that-look-like names
  libsdl2-dev xvfb
)
if x; then packages+=(nodejs npm); fi
as_root=(sudo)
dpkg -s libclang-rt-dev >/dev/null 2>&1 || need+=(libclang-rt-dev)
\tcommand -v tuxpaint || apt-get install -y tuxpaint; fi
"""
        self.assertEqual(check_setup.named_packages(text),
                         {"build-essential", "cmake", "libsdl2-dev", "xvfb", "nodejs", "npm",
                          "libclang-rt-dev", "tuxpaint"})

    def test_command_words(self):
        cases = [
            # (script text, makefile?, commands it must find)
            ('x=$(git ls-files | xargs clang-format --dry-run)\n', False, {"git", "xargs", "clang-format"}),
            ('LC_ALL=C twm -f "$work/twmrc" > log 2>&1 &\n', False, {"twm"}),
            ('"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"\n', False,
             {"env", "apt-get"}),
            ('exec 9>"$f"; flock 9 && taskset -c 0,1 make\n', False, {"exec", "flock", "taskset", "make"}),
            ('xvfb-run -a -s "-screen 0 1x1x24" python3 tools/x.py\n', False, {"xvfb-run", "python3"}),
            ('echo "not a command; nor this | one"\n', False, {"echo"}),
            ('cat > f <<\'PY\'\nimport json\nPY\ncat > g <<\'IN\'\n#!/usr/bin/env bash\nxdotool key a\nIN\n', False,
             {"cat", "xdotool"}),
            ('run:\n\t@$(TEST_ENV) ctest -j$(NPROC)\n\t$$(command -v sox)\nnot-a-recipe: foo\n', True,
             {"TEST_ENV", "ctest", "NPROC", "command", "sox"}),
        ]
        for text, makefile, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(set(check_setup.shell_command_words(text, makefile)), expected)

    def test_python_commands_but_not_subscripts(self):
        text = 'subprocess.run(["brotli", "-c"])\nentry["file"]\nshutil.which("import")\n'
        self.assertEqual(set(check_setup.python_command_words(text)), {"brotli", "import"})


if __name__ == "__main__":
    unittest.main()
