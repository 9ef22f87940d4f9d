#!/usr/bin/env bash
# Substring search over a mailbox of 100,000 messages: the index against
# reading and searching every message. Run from the repository root after
# scripts/build.sh release.
set -euo pipefail
bin=build/bin/search_bench
[ -x "$bin" ] || { echo "missing $bin: run scripts/build.sh release first" >&2; exit 1; }
base=${ZUV_BENCH_DIR:-}
if [ -z "$base" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
fi
scratch=$(mktemp -d "$base/zuv-search-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$bin" "$scratch" "${1:-100000}"
