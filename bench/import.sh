#!/usr/bin/env bash
# Moving mail in and out against Python's mailbox module: an mbox of 20,000
# real-shaped messages (bench/import/make_mbox.py) imported by `zuv import
# --mbox` and copied into a Maildir by the peer; then the folder exported by
# `zuv export -o` and the Maildir copied into an mbox by the peer. Each side
# best of 3 in fresh folders; peak memory is ours, the largest of the runs.
# Run from the repository root after scripts/build.sh release (ZUV_BIN
# names another zuv; ZUV_BENCH_COUNT another count).
#
# Everything goes to a memory file system when there is one (ZUV_BENCH_DIR
# overrides), so both sides are timed on their own work, not the disk's.
set -euo pipefail
zuv=$(realpath "${ZUV_BIN:-build/bin/zuv}")
[ -x "$zuv" ] || { echo "missing $zuv: run scripts/build.sh release first" >&2; exit 1; }
count=${ZUV_BENCH_COUNT:-20000}
here=$(cd "$(dirname "$0")" && pwd)
base=${ZUV_BENCH_DIR:-}
if [ -z "$base" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
fi
scratch=$(mktemp -d "$base/zuv-import-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$here/import/make_mbox.py" "$scratch/in.mbox" "$count"

# Runs a command under GNU time; prints "seconds peak-KB".
timed() {
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" > /dev/null
  cat "$scratch/time"
}

# best-of-3 "ours peer peak" for one direction.
ours_import() {
  rm -rf "$scratch/start" && mkdir "$scratch/start"
  (cd "$scratch/start" && "$zuv" init > /dev/null && timed "$zuv" import --mbox "$scratch/in.mbox")
}
peer_import() {
  rm -rf "$scratch/peer.maildir"
  timed python3 "$here/import/peer.py" import "$scratch/in.mbox" "$scratch/peer.maildir"
}
ours_export() {
  rm -f "$scratch/out.mbox"
  (cd "$scratch/start" && timed "$zuv" export inbox -o "$scratch/out.mbox")
}
peer_export() {
  rm -f "$scratch/peer.mbox"
  timed python3 "$here/import/peer.py" export "$scratch/peer.maildir" "$scratch/peer.mbox"
}

report() {
  local what=$1 ours=$2 peer=$3 peak=$4
  awk -v w="$what" -v n="$count" -v o="$ours" -v p="$peer" -v m="$peak" \
    'BEGIN { printf "%s %d messages: ours %.2f s, peer %.2f s, ratio %.2f, peak memory %.0f MB\n", w, n, o, p, o / p, m / 1024 }'
}

best() { sort -g | head -1; }

for direction in import export; do
  ours_times=() peer_times=() peak=0
  for run in 1 2 3; do
    read -r seconds kb < <(ours_$direction)
    ours_times+=("$seconds")
    [ "$kb" -gt "$peak" ] && peak=$kb
    read -r seconds kb < <(peer_$direction)
    peer_times+=("$seconds")
  done
  report "$direction" "$(printf '%s\n' "${ours_times[@]}" | best)" "$(printf '%s\n' "${peer_times[@]}" | best)" "$peak"
done
