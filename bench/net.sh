#!/usr/bin/env bash
# The network clients against reference clients on the same servers, in the
# same run (run from the repository root after scripts/build.sh release):
#   POP3: 2,000 messages (4 KB, 100 KB and 1 MB mixed, about 45 MB) from one
#         Dovecot maildir, `zuv fetch` against `fetchmail` (all messages,
#         kept on the server, delivered to a BSMTP file: no process per message).
#   SMTP: 500 messages of 8 KB to one aiosmtpd, `zuv deliver` against `msmtp`,
#         one process per message on both sides.
# Prints the best of 3 wall times for each side and the ratio ours / peer (goal
# <= 1.0). A side that did not store or deliver every message, or failed,
# fails the benchmark instead of giving a ratio. ZUV_BENCH_POP3_MESSAGES and
# ZUV_BENCH_SMTP_MESSAGES change the counts for a quick check.
# Needs dovecot-core dovecot-pop3d python3-aiosmtpd fetchmail msmtp; runs as
# root (Dovecot reads the maildir as a system user it creates).
set -euo pipefail
root=$(pwd)
zuv=${ZUV_BENCH_BIN:-$root/build/bin}/zuv
[ -x "$zuv" ] || { echo "missing $zuv: run scripts/build.sh release first" >&2; exit 1; }
for tool in fetchmail msmtp /usr/sbin/dovecot; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
servers=$root/tests/net/servers
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/zuvnet-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# Runs a measuring function three times; prints its best time. The function
# prints its seconds and exits (failing the benchmark) when its side did not
# store or deliver every message.
best_of_3() {
  local best="" t
  for _ in 1 2 3; do
    t=$("$1") || exit 1
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
pop3_messages=${ZUV_BENCH_POP3_MESSAGES:-2000}
smtp_messages=${ZUV_BENCH_SMTP_MESSAGES:-500}

# Starts a server script in the background; sets $port from its READY line.
start_server() {
  local out=$scratch/server-$RANDOM.out
  /usr/bin/python3 "$@" >"$out" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 1 200); do
    if grep -q READY "$out"; then port=$(awk '/READY/ { print $2 }' "$out"); return; fi
    sleep 0.1
  done
  echo "server did not start: $*" >&2
  exit 1
}

# ---- POP3 ----
mkdir -p "$scratch/d/mail/new"
/usr/bin/python3 - "$scratch/d/mail/new" "$pop3_messages" <<'PY'
import os, sys
folder = sys.argv[1]
for i in range(int(sys.argv[2])):
    size = 1 << 20 if i % 100 == 0 else 100 * 1024 if i % 10 == 0 else 4096
    line = (f"line {i:05d} " + "x" * 60 + "\r\n").encode()
    body = (line * (size // len(line) + 1))[:size]
    head = f"From: sender{i % 7}@example.jp\r\nTo: taro@example.jp\r\nSubject: message {i}\r\n\r\n".encode()
    with open(os.path.join(folder, f"m{i:05d}"), "wb") as f:
        f.write(head + body)
PY
start_server "$servers/pop3_server.py" --root "$scratch/d" --user taro --password pw
pop3_port=$port

# One zuv fetch into a fresh start directory; fails unless every message
# was stored and the run exited 0.
zuv_fetch() {
  rm -rf "$scratch/s" && mkdir -p "$scratch/s"
  (cd "$scratch/s" && ZUV_REGISTRY="$scratch/registry.ini" "$zuv" init >/dev/null &&
    ZUV_REGISTRY="$scratch/registry.ini" "$zuv" settings set pop3Server 127.0.0.1 pop3Port "$pop3_port" \
      pop3User taro savePassword 1 leaveOnServer 1 >/dev/null &&
    echo pw | ZUV_REGISTRY="$scratch/registry.ini" "$zuv" settings set pop3Password - >/dev/null)
  local t0 t1
  t0=$(now)
  (cd "$scratch/s" && ZUV_REGISTRY="$scratch/registry.ini" "$zuv" fetch 2>/dev/null) ||
    { echo "zuv fetch failed" >&2; exit 1; }
  t1=$(now)
  local stored
  stored=$(cd "$scratch/s" && "$zuv" list inbox | wc -l)
  [ "$stored" -eq "$pop3_messages" ] || { echo "zuv fetch stored $stored of $pop3_messages" >&2; exit 1; }
  elapsed "$t0" "$t1"
}
cat >"$scratch/fetchmailrc" <<RC
poll 127.0.0.1 service $pop3_port protocol pop3 timeout 120:
  user "taro" there with password "pw" is root here
  sslproto '' fetchall keep
RC
chmod 600 "$scratch/fetchmailrc"
# One fetchmail run (all messages, kept); fails unless it delivered all.
peer_fetch() {
  rm -f "$scratch/fetchmail.bsmtp"
  local t0 t1 status=0
  t0=$(now)
  HOME=$scratch fetchmail -f "$scratch/fetchmailrc" --bsmtp "$scratch/fetchmail.bsmtp" --nosyslog -s \
    >/dev/null 2>&1 || status=$?
  t1=$(now)
  [ "$status" -eq 0 ] || { echo "fetchmail failed ($status)" >&2; exit 1; }
  local got
  got=$(grep -c '^MAIL FROM' "$scratch/fetchmail.bsmtp" || true)
  [ "$got" -eq "$pop3_messages" ] || { echo "fetchmail delivered $got of $pop3_messages" >&2; exit 1; }
  elapsed "$t0" "$t1"
}
ours=$(best_of_3 zuv_fetch); peer=$(best_of_3 peer_fetch)
echo "pop3 download of $pop3_messages messages (best of 3): zuv fetch ${ours}s, fetchmail ${peer}s, ratio $(ratio "$ours" "$peer")"

# ---- SMTP ----
mkdir -p "$scratch/spool"
start_server "$servers/smtp_server.py" --spool "$scratch/spool" --no-spool-data
smtp_port=$port
(cd "$scratch/s" && ZUV_REGISTRY="$scratch/registry.ini" "$zuv" settings set smtpHost "127.0.0.1:$smtp_port" \
  mailAddress taro@example.jp smtpPort 25 smtpTries once >/dev/null &&
  ZUV_REGISTRY="$scratch/registry.ini" "$zuv" smtp-host set >/dev/null)
/usr/bin/python3 - "$scratch/s/out.eml" <<'PY'
import sys
line = b"0123456789 " * 7 + b"\r\n"
with open(sys.argv[1], "wb") as f:
    f.write(b"From: taro@example.jp\r\nTo: jiro@example.jp\r\nSubject: bench\r\n\r\n" + line * 100)
PY
# Counts what the server took since the last call (kept in a file: the
# measuring functions run in subshells); fails unless it is all.
check_delivered() {
  local count before
  count=$(cat "$scratch/spool/count" 2>/dev/null || echo 0)
  before=$(cat "$scratch/delivered" 2>/dev/null || echo 0)
  [ "$((count - before))" -eq "$smtp_messages" ] ||
    { echo "$1: the server took $((count - before)) of $smtp_messages" >&2; exit 1; }
  echo "$count" >"$scratch/delivered"
}
zuv_deliver() {
  local t0 t1
  t0=$(now)
  for _ in $(seq 1 "$smtp_messages"); do
    (cd "$scratch/s" && ZUV_REGISTRY="$scratch/registry.ini" "$zuv" deliver out.eml --to jiro@example.jp 2>/dev/null) ||
      { echo "zuv deliver failed" >&2; exit 1; }
  done
  t1=$(now)
  check_delivered "zuv deliver" >&2
  elapsed "$t0" "$t1"
}
peer_deliver() {
  local t0 t1
  t0=$(now)
  for _ in $(seq 1 "$smtp_messages"); do
    msmtp --host=127.0.0.1 --port="$smtp_port" --from=taro@example.jp --tls=off --auth=off jiro@example.jp \
      <"$scratch/s/out.eml" || { echo "msmtp failed" >&2; exit 1; }
  done
  t1=$(now)
  check_delivered msmtp >&2
  elapsed "$t0" "$t1"
}
ours=$(best_of_3 zuv_deliver); peer=$(best_of_3 peer_deliver)
echo "smtp delivery of $smtp_messages messages (best of 3): zuv deliver ${ours}s, msmtp ${peer}s, ratio $(ratio "$ours" "$peer")"
