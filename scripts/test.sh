#!/usr/bin/env bash
# Installs what is needed, builds with the sanitizers and runs every test
# (the fuzz targets' kept corpus among them; fuzz/run.sh fuzzes for longer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-san --output-on-failure -j "$(nproc)"
