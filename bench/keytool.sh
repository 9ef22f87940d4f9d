#!/usr/bin/env bash
# KeyLoom's file commands (`KeyLoom encrypt` / `KeyLoom decrypt`, the same
# library the dialog uses) against keyloom-peer, which does the same file
# work with Botan's MISTY1 in ECB, on the same 64 MiB file in the same run.
# Whole processes, best of 5 runs; the outputs must be identical (cmp).
# Prints MB/s (10^6 bytes of plain file per second) by wall time and by
# processor time, each with the ratio ours/theirs (above 1: ours is faster).
# Run from the repository root after `scripts/build.sh release`.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZUV_BIN_DIR:-build/bin}
for exe in KeyLoom keyloom-peer; do
  [[ -x $bin/$exe ]] || { echo "missing $bin/$exe: run scripts/build.sh release first" >&2; exit 1; }
done
keyloom=$(realpath "$bin/KeyLoom")
peer=$(realpath "$bin/keyloom-peer")
work=$(mktemp -d /tmp/zuv-keyloom-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p Encrypted Decrypted peer
key=0F1E2D3C4B5A69788796A5B4C3D2E1F0
printf '%s' "$key" > key.bin
head -c $((64 << 20)) /dev/urandom > big.bin
size=$(stat -c %s big.bin)

# Best wall time and best processor time (user + system) in seconds of five
# runs of a command, as "WALL CPU". The machine is shared, so the processor
# time is the steadier figure; both are printed.
best_of_5() {
  local best_wall="" best_cpu="" line wall cpu
  for _ in 1 2 3 4 5; do
    line=$(/usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -1)
    wall=$(awk '{ print $1 }' <<<"$line")
    cpu=$(awk '{ print $2 + $3 }' <<<"$line")
    best_wall=$(awk -v a="$wall" -v b="$best_wall" 'BEGIN { print (b == "" || a < b) ? a : b }')
    best_cpu=$(awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best_wall $best_cpu"
}

# report OP "OURS_WALL OURS_CPU" "PEER_WALL PEER_CPU"
report() {
  awk -v op="$1" -v n="$size" -v o="$2" -v t="$3" 'BEGIN {
    split(o, ov, " "); split(t, tv, " ")
    printf "KeyLoom %-7s 64 MiB: wall ours %7.2f MB/s, Botan MISTY1 %7.2f MB/s, ratio %.2f;", op, n / ov[1] / 1e6, n / tv[1] / 1e6, tv[1] / ov[1]
    printf " cpu ours %7.2f MB/s, Botan %7.2f MB/s, ratio %.2f\n", n / ov[2] / 1e6, n / tv[2] / 1e6, tv[2] / ov[2] }'
}

ours_enc=$(best_of_5 "$keyloom" encrypt key.bin big.bin)
peer_enc=$(best_of_5 "$peer" encrypt "$key" big.bin peer/big.enc)
cmp Encrypted/big.bin peer/big.enc
report encrypt "$ours_enc" "$peer_enc"

ours_dec=$(best_of_5 "$keyloom" decrypt key.bin Encrypted/big.bin)
peer_dec=$(best_of_5 "$peer" decrypt "$key" peer/big.enc peer/big.dec)
cmp Decrypted/big.bin big.bin
cmp peer/big.dec big.bin
report decrypt "$ours_dec" "$peer_dec"
