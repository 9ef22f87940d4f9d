#!/usr/bin/env bash
# Loading and splitting mail: ours (mime-bench: LoadMessage, the part list,
# DecodePart) against GMime 3 (gmime-peer) and Python's email package
# (bench/mime/python_peer.py) on the same files in the same run:
#   split   1,000 varied messages (bench/mime/make_corpus.py, fixed seed)
#   decode  one 20 MB message: load, split, decode its 15 MB base64 attachment
# Each program reports its best of several rounds (process start-up and the
# corpus writing are not timed). Prints MB/s for each and the ratios
# ours/theirs (above 1: ours is faster). Without libgmime-3.0-dev the GMime
# column is left out.
# Run from the repository root after scripts/build.sh release.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${ZUV_BIN:-build/bin}
if [[ ! -x $bin/mime-bench ]]; then
  echo "missing $bin/mime-bench: run scripts/build.sh release first" >&2
  exit 1
fi
gmime=$bin/gmime-peer
if [[ ! -x $gmime ]]; then
  echo "note: $gmime not built (libgmime-3.0-dev missing); comparing with Python only" >&2
  gmime=""
fi
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" bench/mime/make_corpus.py "$work"
varied_bytes=$(xargs cat < "$work/varied.list" | wc -c)
big_bytes=$(wc -c < "$work/big.eml")

# row TASK BYTES TARGET: runs every peer on TARGET and prints one line. For
# decode every peer also writes its decoded bytes, which must be the same.
row() {
  local task=$1 bytes=$2 target=$3 ours theirs py
  local out=()
  [[ $task == decode ]] && out=("$work/ours.bin")
  ours=$("$bin/mime-bench" "$task" "$target" "${out[@]}")
  theirs=""
  [[ $task == decode ]] && out=("$work/gmime.bin")
  if [[ -n $gmime ]]; then theirs=$("$gmime" "$task" "$target" "${out[@]}"); fi
  [[ $task == decode ]] && out=("$work/python.bin")
  py=$("$python" bench/mime/python_peer.py "$task" "$target" "${out[@]}")
  if [[ $task == decode ]]; then
    for peer in python ${gmime:+gmime}; do
      cmp -s "$work/ours.bin" "$work/$peer.bin" || { echo "decode: ours and $peer decoded different bytes" >&2; exit 1; }
    done
  fi
  awk -v task="$task" -v b="$bytes" -v o="$ours" -v g="$theirs" -v p="$py" 'BEGIN {
    split(o, O, " "); split(p, P, " ")
    if (g != "") split(g, G, " ")
    if (O[2] != P[2] || (g != "" && O[2] != G[2])) {
      printf "%s: the peers disagree on the work done (ours %s, GMime %s, Python %s)\n", task, O[2], G[2], P[2] > "/dev/stderr"
      exit 1
    }
    mb = b / 1e6
    line = sprintf("%-7s %7.1f MB  ours %7.1f MB/s", task, mb, mb / O[1])
    if (g != "") line = line sprintf("   GMime %7.1f MB/s", mb / G[1])
    line = line sprintf("   Python %7.1f MB/s", mb / P[1])
    if (g != "") line = line sprintf("   ratio ours/GMime %.2f", G[1] / O[1])
    line = line sprintf("   ratio ours/Python %.2f", P[1] / O[1])
    print line
  }'
}

row split "$varied_bytes" "$work/varied.list"
row decode "$big_bytes" "$work/big.eml"
