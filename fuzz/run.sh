#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs them side by side, as many at once as
# there are cores, each on a scratch copy of its corpus fuzz/corpus/<target>/.
# The phase has one budget of core time, split evenly over the targets (never
# below 5 seconds each). Any crash, hang or sanitizer report fails the run and
# names the target and the input that caused it.
#   fuzz/run.sh [BUILD_DIR [CORE_SECONDS]]
# BUILD_DIR may be the sanitizer tree the tests were built in (configured with
# -DSKARBEL_SANITIZE=ON -DSKARBEL_FUZZ=ON by clang); an unconfigured folder is
# configured for the fuzz targets alone. Needs Debian's clang and libclang-rt-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
budget=${2:-480}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DSKARBEL_FUZZ=ON -DSKARBEL_SANITIZE=ON \
    -DSKARBEL_TESTS=OFF -DSKARBEL_BENCH=OFF >/dev/null
fi
targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build "$dir" -j"$(nproc)" --target $targets

count=$(echo "$targets" | wc -w)
jobs=$(nproc)
seconds=$(( budget / count ))
[ "$seconds" -ge 5 ] || seconds=5
echo "== fuzz: $count targets, ${seconds}s each, $jobs at a time (budget ${budget} core-seconds)"

logs=$(mktemp -d)
run_one() {
  local target=$1 work
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$target" ]; then
    cp -r "fuzz/corpus/$target/." "$work/"
  fi
  if "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$logs/$target-" "$work" >"$logs/$target.log" 2>&1; then
    echo "== $target: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$target.log" | grep -o '[0-9]*$') runs)"
    rm -rf "$work"
  else
    rm -rf "$work"
    echo "== $target: FAILED"
    tail -n 60 "$logs/$target.log"
    ls "$logs/$target-"* 2>/dev/null | sed 's/^/== failing input: /'
    return 1
  fi
}
export -f run_one
export dir seconds logs
status=0
echo "$targets" | xargs -P "$jobs" -n 1 bash -c 'run_one "$1"' _ || status=1
if [ "$status" -ne 0 ]; then
  echo "== fuzz: failures above; inputs kept in $logs"
  exit 1
fi
rm -rf "$logs"
echo "== fuzz: every target ran clean"
