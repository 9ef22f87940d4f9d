#!/usr/bin/env bash
# The cloud container against tar on one tree of 10,000 files, 1 GB in all
# (mostly small files, a few large ones, three levels of folders), made in a
# temporary folder on the disk (ZUV_BENCH_DIR overrides). Packing: ours
# writes TREE/TREE.zuv, tar cf writes TREE.tar beside it; unpacking: each
# into an empty folder. Best of 3 runs each, with a sync before every run so
# no run pays for the one before; prints seconds and the ratio ours/tar
# (< 1: ours is faster). Both unpacked trees must equal the original.
# Run from the repository root after `scripts/build.sh release`.
set -euo pipefail
bin=${ZUV_BIN:-build/bin}
[[ -x $bin/cloud_bench ]] || { echo "missing $bin/cloud_bench: run scripts/build.sh release" >&2; exit 1; }
bench=$(realpath "$bin/cloud_bench")
files=${ZUV_CLOUD_FILES:-10000}
bytes=${ZUV_CLOUD_BYTES:-1000000000}
work=$(mktemp -d "${ZUV_BENCH_DIR:-${TMPDIR:-/var/tmp}}/zuv-cloud-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bench" make tree "$files" "$bytes"

# Best wall time in seconds of three runs; $prepare runs untimed before each.
best_of_3() {
  local best="" t0 t1
  for _ in 1 2 3; do
    eval "$prepare"
    sync
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    if [[ -z $best || $((t1 - t0)) -lt $best ]]; then best=$((t1 - t0)); fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

prepare='rm -f tree/tree.zuv'
ours_pack=$(best_of_3 "$bench" pack tree)
mv tree/tree.zuv tree.zuv
prepare='rm -f tree.tar'
tar_pack=$(best_of_3 tar cf tree.tar tree)

prepare='rm -rf out-ours; mkdir out-ours'
ours_unpack=$(best_of_3 "$bench" unpack tree.zuv out-ours)
prepare='rm -rf out-tar; mkdir out-tar'
tar_unpack=$(best_of_3 tar xf tree.tar -C out-tar)

diff -r tree out-ours/tree >/dev/null || { echo "our unpacked tree differs from the original" >&2; exit 1; }
diff -r tree out-tar/tree >/dev/null || { echo "tar's unpacked tree differs from the original" >&2; exit 1; }

echo "cloud container vs tar: $files files, $bytes bytes ($(du -sh tree | cut -f1) on disk)"
awk -v op="$ours_pack" -v tp="$tar_pack" -v ou="$ours_unpack" -v tu="$tar_unpack" 'BEGIN {
  printf "pack    ours %8.3f s   tar cf %8.3f s   ours/tar %.2f\n", op, tp, op / tp
  printf "unpack  ours %8.3f s   tar xf %8.3f s   ours/tar %.2f\n", ou, tu, ou / tu
}'
