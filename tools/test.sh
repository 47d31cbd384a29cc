#!/usr/bin/env bash
# Builds and runs every test: tools/test.sh [BUILD_DIR [cmake options...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
tools/build.sh "$dir" "$@"
ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 600
