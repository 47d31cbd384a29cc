#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a short time on a scratch copy
# of its corpus fuzz/corpus/<target>/. Any crash, hang or sanitizer report
# fails the run.
#   fuzz/run.sh [BUILD_DIR [SECONDS_PER_TARGET]]
# Needs Debian's clang and libclang-rt-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${2:-20}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DSKARBEL_FUZZ=ON -DSKARBEL_SANITIZE=ON \
  -DSKARBEL_TESTS=OFF -DSKARBEL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build "$dir" -j"$(nproc)" --target $targets
for target in $targets; do
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$target" ]; then
    cp -r "fuzz/corpus/$target/." "$work/"
  fi
  echo "== $target: ${seconds}s"
  "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work"
  rm -rf "$work"
done
