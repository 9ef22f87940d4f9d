#!/usr/bin/env bash
# twofish-open against a libgcrypt Twofish peer (bench/twofish/twofish-peer),
# each run as a whole process on the same ciphertext: 64 MiB in CBC and ECB,
# 1 MiB in CFB1 (one block encryption per bit). Best of 5 runs; prints MB/s
# (10^6 bytes of plain file per second) by elapsed time and the ratio
# ours/theirs (> 1: ours is faster), then the ratio by processor time (user +
# system), which a busy shared machine disturbs less. Both outputs must equal
# the original file.
# Run from the repository root after `scripts/build.sh release`.
set -euo pipefail
bin=${ZUV_BIN:-build/bin}
for exe in twofish-open twofish-peer; do
  [[ -x $bin/$exe ]] || { echo "missing $bin/$exe: run scripts/build.sh release" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=00112233445566778899aabbccddeeff

# Best elapsed and best processor seconds of five runs of a command, as "E P".
best_of_5() {
  local runs=""
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null
    runs+="$(tail -n 1 "$work/time")"$'\n'
  done
  awk 'NF == 3 { e = $1; p = $2 + $3
                 if (be == "" || e < be) be = e
                 if (bp == "" || p < bp) bp = p }
       END { printf "%.3f %.3f", be, bp }' <<<"$runs"
}

# bench NAME MODE MIB
bench() {
  local name=$1 mode=$2 mib=$3
  local plain=$work/plain.bin sealed=$work/sealed.bin
  head -c $((mib * 1024 * 1024)) /dev/urandom >"$plain"
  printf '%s\n128\n%s\n' "$mode" "$key" >"$work/key.txt"
  "$bin/twofish-peer" seal "$mode" "$key" "$plain" "$sealed"
  local ours theirs
  ours=$(best_of_5 "$bin/twofish-open" "$work/key.txt" "$sealed" "$work/ours.bin")
  theirs=$(best_of_5 "$bin/twofish-peer" open "$mode" "$key" "$sealed" "$work/theirs.bin")
  cmp "$plain" "$work/ours.bin"
  cmp "$plain" "$work/theirs.bin"
  awk -v n="$name" -v mib="$mib" -v o="$ours" -v t="$theirs" 'BEGIN {
    split(o, os, " "); split(t, ts, " ")
    bytes = mib * 1048576
    printf "twofish-open %-4s %3d MiB: ours %8.2f MB/s, libgcrypt %8.2f MB/s, ratio %.2f; processor time ratio %s\n",
           n, mib, bytes / os[1] / 1e6, bytes / ts[1] / 1e6, ts[1] / os[1],
           (os[2] > 0 ? sprintf("%.2f", ts[2] / os[2]) : "n/a") }'
}

bench CBC 2 64
bench ECB 1 64
bench CFB1 3 1
