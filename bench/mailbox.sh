#!/usr/bin/env bash
# The mailbox window opening an inbox of 100,000 messages (offscreen, until
# the list is painted) against the bare SQLite query of the same columns,
# best of 3; then, in a process of its own, the memory with the window open. Run from the repository
# root after scripts/build.sh release.
set -euo pipefail
bin=build/bin/mailbox_bench
[ -x "$bin" ] || { echo "missing $bin: run scripts/build.sh release first" >&2; exit 1; }
base=${ZUV_BENCH_DIR:-}
if [ -z "$base" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
fi
scratch=$(mktemp -d "$base/zuv-mailbox-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$bin" "$scratch" 100000 3 2>/dev/null
"$bin" "$scratch" 100000 0 2>/dev/null
