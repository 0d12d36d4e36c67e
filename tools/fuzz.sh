#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, ASan and UBSan) and runs each
# one for a set time, a few at a time. New inputs go to a scratch corpus in
# the build folder, seeded from the committed one in fuzz/corpus/; a crash
# leaves its input in <build>/crashes/<target>/ and fails the run.
#
# usage: tools/fuzz.sh [SECONDS_EACH] [AT_ONCE]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${2:-2}
build=${FUZZ_BUILD:-$root/build-fuzz}
nproc=${NPROC:-$(nproc 2>/dev/null || echo 2)}

# Debian's clang with its compiler runtime, which holds libFuzzer.
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
dpkg -s libclang-rt-dev >/dev/null 2>&1 || need+=(libclang-rt-dev)
if [ "${#need[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  echo "fuzz: installing ${need[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPICTOLINK_FUZZ=ON -DPICTOLINK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$nproc" --target fuzz_targets

targets=()
for seeds in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done

run_one() {
  local name=$1
  local corpus="$build/corpus/$name" crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  local log="$build/fuzz_$name.log"
  # The scratch corpus first: libFuzzer adds what it finds to the first folder only.
  if (cd "$crashes" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -artifact_prefix="$crashes/" "$corpus" "$root/fuzz/corpus/$name") >"$log" 2>&1; then
    echo "fuzz: $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1), no crash"
  else
    echo "fuzz: $name FAILED; input and log: $crashes/ $log"
    tail -n 40 "$log"
    return 1
  fi
}
export -f run_one
export build root seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
