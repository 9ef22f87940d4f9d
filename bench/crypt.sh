#!/usr/bin/env bash
# The five-stage cipher cascade on a 50 MB attachment, against the same five
# tools run by hand (the same five commands in sequence, on the same file, in
# the same run). Run from the repository root after scripts/build.sh release
# (ZUV_BIN names another folder of executables).
#
# Stages: serpent, mars, camellia, serpent, mars (CBC for the block tools),
# each with its own key. RSA is left out: rsa-open (private exponent) takes
# about 3 s per MB, some 160 s on 50 MB, which would hide every other stage.
#
# 1. The cascade work itself, through the driver cascade-bench (bench/crypt):
#    EncryptFile (send) and DecryptFile (save), then the same with the work
#    the mail path does around them: EmptyEncryptionFolders after a send; the
#    result put in place and RemoveStageFiles after a save. The goal is
#    ours/by-hand <= 1.1.
# 2. The whole commands: `zuv send` of a message with the attachment to a
#    local aiosmtpd (cascade, base64, SMTP, sent-folder copy; for
#    information), and `zuv save` of that attachment from the received
#    message (imported at the recipient's start directory): reading the
#    message out of the store, part decoding, cascade, clean-up. Its peer is
#    the five tools by hand on the part as it arrived, run right after each
#    save, so that both meet the same page cache and write-back; the goal is
#    ours/by-hand <= 1.10. Then the peak memory of `zuv show` and `zuv save`
#    on that message (/usr/bin/time).
# Best of 3 (cascade) or 5 (whole commands) wall times; every result is
# compared with the original.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZUV_BIN:-build/bin}
tools=(serpent-seal serpent-open mars-seal mars-open camellia-seal camellia-open)
for program in cascade-bench zuv "${tools[@]}"; do
  [ -x "$bin/$program" ] || { echo "missing $bin/$program: run scripts/build.sh release first" >&2; exit 1; }
done
bin=$(cd "$bin" && pwd)
repo=$(pwd)

work=$(mktemp -d /tmp/zuv-crypt-bench.XXXXXX)
smtp_pid=""
cleanup() {
  [ -n "$smtp_pid" ] && kill "$smtp_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A start directory with the tools copied in (as installed) and the keys.
make_start() {
  local dir=$1
  "$bin/zuv" init "$dir" > /dev/null
  for t in "${tools[@]}"; do cp "$bin/$t" "$dir/"; done
  printf '2\n256\n0f1e2d3c4b5a69788796a5b4c3d2e1f00123456789abcdeffedcba9876543210\na0b1c2d3e4f5061728394a5b6c7d8e9f\n' \
    > "$dir/k1.key"
  printf '2\n128\n00112233445566778899aabbccddeeff\n0f0e0d0c0b0a09080706050403020100\n' > "$dir/k2.key"
  printf '128 0123456789abcdeffedcba9876543210\n' > "$dir/k3.key"
  printf '2\n192\n8899aabbccddeeff0011223344556677f0e1d2c3b4a59687\n1234567890abcdef1234567890abcdef\n' > "$dir/k4.key"
  printf '2\n256\n00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\nfedcba98765432100123456789abcdef\n' \
    > "$dir/k5.key"
}
families=(serpent mars camellia serpent mars)
seal_stages=() open_stages=()
for k in 1 2 3 4 5; do
  seal_stages+=("${families[k - 1]}-seal" "k$k.key")
  open_stages+=("${families[k - 1]}-open" "k$k.key")
done

alice=$work/alice bob=$work/bob
make_start "$alice"
make_start "$bob"
head -c 50000000 /dev/urandom > "$work/big.bin"

# The five tools by hand in a start directory: encryption 1..5, or decryption 5..1.
by_hand_seal() {
  (cd "$1" &&
    ./serpent-seal k1.key "$2" h1 && ./mars-seal k2.key h1 h2 && ./camellia-seal k3.key h2 h3 &&
    ./serpent-seal k4.key h3 h4 && ./mars-seal k5.key h4 "$3")
}
by_hand_open() {
  (cd "$1" &&
    ./mars-open k5.key "$2" h4 && ./serpent-open k4.key h4 h3 && ./camellia-open k3.key h3 h2 &&
    ./mars-open k2.key h2 h1 && ./serpent-open k1.key h1 "$3")
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b < a) a = b; printf "%.4f", a }'; }
same() { cmp -s "$1" "$2" || { echo "$3: result differs from the original" >&2; exit 1; }; }

# One round of each side; the order alternates between rounds so that neither
# side always meets a warm or a cold page cache.
ours_seal="" ours_open="" hand_seal="" hand_open="" full_seal="" full_open=""
run_ours() {
  local call full
  read -r call full < <("$bin/cascade-bench" "$alice" encrypt "$work/big.bin" "$work/ours.sealed" "${seal_stages[@]}")
  [ -n "$full" ] || { echo "cascade-bench encrypt failed" >&2; exit 1; }
  ours_seal=$(least "$ours_seal" "$call")
  full_seal=$(least "$full_seal" "$full")
  read -r call full < <("$bin/cascade-bench" "$bob" decrypt "$work/ours.sealed" "$work/ours.opened" "${open_stages[@]}")
  [ -n "$full" ] || { echo "cascade-bench decrypt failed" >&2; exit 1; }
  ours_open=$(least "$ours_open" "$call")
  full_open=$(least "$full_open" "$full")
  same "$work/ours.opened" "$work/big.bin" "cascade decryption"
}
run_by_hand() {
  local t0 t1
  t0=$(now); by_hand_seal "$alice" "$work/big.bin" "$work/hand.sealed" > /dev/null; t1=$(now)
  hand_seal=$(least "$hand_seal" "$(elapsed "$t0" "$t1")")
  t0=$(now); by_hand_open "$bob" "$work/hand.sealed" "$work/hand.opened" > /dev/null; t1=$(now)
  hand_open=$(least "$hand_open" "$(elapsed "$t0" "$t1")")
  same "$work/hand.opened" "$work/big.bin" "decryption by hand"
  rm -f "$alice"/h? "$bob"/h?
}
for round in 1 2 3; do
  if [ "$round" = 2 ]; then run_by_hand; run_ours; else run_ours; run_by_hand; fi
  same "$work/ours.sealed" "$work/hand.sealed" "cascade encryption against the tools by hand"
done

report() {  # label ours by-hand
  awk -v l="$1" -v o="$2" -v h="$3" \
    'BEGIN { printf "%-36s %8.3f s   %8.3f s   %6.2f   %7.1f MB/s\n", l, o, h, o / h, 50 / o }'
}
echo "50 MB through serpent, mars, camellia, serpent, mars (best of 3)"
printf '%-36s %10s   %10s   %6s   %12s\n' "" ours by-hand ratio "ours rate"
report "send: EncryptFile" "$ours_seal" "$hand_seal"
report "save: DecryptFile" "$ours_open" "$hand_open"
report "send: EncryptFile + clean-up" "$full_seal" "$hand_seal"
report "save: DecryptFile + move + clean-up" "$full_open" "$hand_open"
echo "(ratio = ours / by hand; goal <= 1.10)"

# Whole commands, for information: the mail work around the cascade is in them.
spool=$work/spool
mkdir -p "$spool"
export ZUV_REGISTRY=$work/registry.ini
coproc SMTP { exec /usr/bin/python3 "$repo/tests/net/servers/smtp_server.py" --spool "$spool"; }
smtp_pid=$SMTP_PID
read -r ready port <&"${SMTP[0]}"
[ "$ready" = READY ] || { echo "aiosmtpd did not start" >&2; exit 1; }
(cd "$alice" &&
  "$bin/zuv" settings set smtpHost 127.0.0.1 smtpPort "$port" mailAddress alice@example.jp smtpTries 1 > /dev/null &&
  "$bin/zuv" smtp-host set > /dev/null &&
  "$bin/zuv" addr add --name Bob --address bob@example.jp \
    --ecprg1 serpent-seal --eckey1 k1.key --ecprg2 mars-seal --eckey2 k2.key --ecprg3 camellia-seal --eckey3 k3.key \
    --ecprg4 serpent-seal --eckey4 k4.key --ecprg5 mars-seal --eckey5 k5.key > /dev/null &&
  printf 'dummy\n' > dummytxt/dummy.txt && printf 'the body\n' > body.txt)
(cd "$bob" &&
  "$bin/zuv" addr add --name Alice --address alice@example.jp \
    --dcprg1 serpent-open --dckey1 k1.key --dcprg2 mars-open --dckey2 k2.key --dcprg3 camellia-open --dckey3 k3.key \
    --dcprg4 serpent-open --dckey4 k4.key --dcprg5 mars-open --dckey5 k5.key > /dev/null)

send_best="" save_best="" save_hand="" n=0
for _ in 1 2 3 4 5; do
  n=$((n + 1))
  t0=$(now)
  (cd "$alice" && "$bin/zuv" send --to bob@example.jp --subject big --body body.txt --attach "$work/big.bin" \
    > /dev/null 2>&1)
  t1=$(now)
  send_best=$(least "$send_best" "$(elapsed "$t0" "$t1")")
  id=$(cd "$bob" && "$bin/zuv" import "$spool/msg-$n.eml" | tail -n 1)
  part=$(cd "$bob" && "$bin/zuv" parts "$id" | awk -F '\t' '$2 == "big.bin" { print $1 }')
  [ -n "$part" ] || { echo "the received message has no part big.bin" >&2; exit 1; }
  rm -f "$work/saved.bin"
  t0=$(now)
  (cd "$bob" && "$bin/zuv" save "$id" "$part" "$work/saved.bin" --yes > /dev/null 2>&1)
  t1=$(now)
  save_best=$(least "$save_best" "$(elapsed "$t0" "$t1")")
  same "$work/saved.bin" "$work/big.bin" "zuv save"
  # Its peer in the same state of the machine (the page cache just filled
  # by the send and the import): the five tools by hand on the part as it
  # arrived, right after the save.
  (cd "$bob" && "$bin/zuv" save "$id" "$part" "$work/arrived.bin" --as-is --yes > /dev/null 2>&1)
  t0=$(now); by_hand_open "$bob" "$work/arrived.bin" "$work/hand.opened" > /dev/null; t1=$(now)
  save_hand=$(least "$save_hand" "$(elapsed "$t0" "$t1")")
  same "$work/hand.opened" "$work/big.bin" "decryption by hand of the part as it arrived"
  rm -f "$bob"/h? "$work/arrived.bin" "$spool/msg-$n.eml"
done
echo
echo "Whole commands (best of 5; base64, SMTP to aiosmtpd, the mail store are included)"
report "zuv send with the attachment" "$send_best" "$hand_seal"
report "zuv save of the attachment" "$save_best" "$save_hand"
echo "(zuv send: information. zuv save: the goal is <= 1.10, against the five tools by hand"
echo " on the part as it arrived, each run right after a save; against the by-hand run above:"
awk -v o="$save_best" -v h="$hand_open" 'BEGIN { printf " %.2f)\n", o / h }'

# Peak memory of showing the received message and saving its attachment,
# against the size of the message: a message is held once, and parts are
# decoded into their files in pieces.
n=$((n + 1))
(cd "$alice" && "$bin/zuv" send --to bob@example.jp --subject big --body body.txt --attach "$work/big.bin" \
  > /dev/null 2>&1)
id=$(cd "$bob" && "$bin/zuv" import "$spool/msg-$n.eml" | tail -n 1)
message_bytes=$(wc -c < "$spool/msg-$n.eml")
part=$(cd "$bob" && "$bin/zuv" parts "$id" | awk -F '\t' '$2 == "big.bin" { print $1 }')
peak() {  # COMMAND...: the peak resident size in kB
  (cd "$bob" && /usr/bin/time -f %M -o "$work/peak" "$@" > /dev/null 2>&1) || { echo "$*: failed" >&2; exit 1; }
  cat "$work/peak"
}
show_kb=$(peak "$bin/zuv" show "$id")
rm -f "$work/saved.bin"
save_kb=$(peak "$bin/zuv" save "$id" "$part" "$work/saved.bin" --yes)
same "$work/saved.bin" "$work/big.bin" "zuv save"
awk -v m="$message_bytes" -v show="$show_kb" -v save="$save_kb" 'BEGIN {
  printf "peak memory on the %.1f MB message: zuv show %.1f MB (%.2f x), zuv save %.1f MB (%.2f x)\n",
    m / 1e6, show * 1024 / 1e6, show * 1024 / m, save * 1024 / 1e6, save * 1024 / m }'
