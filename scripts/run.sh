#!/usr/bin/env bash
# Installs what is needed, builds the release binaries, prepares a ready
# start directory (run/): the client's folders, dummy2.txt/dummy3.txt, the
# dummy text, the cipher tools, `zuv`, and a sample Serpent key with an
# address-book row for the own address (a self-addressed test
# correspondent), then starts ZUVMJ there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release programs
build/bin/zuv init run
for tool in build/bin/*-seal build/bin/*-open build/bin/zuv build/bin/ZUVMJ build/bin/KeyLoom; do
  [ -e "$tool" ] && cp -f "$tool" run/
done
cd run
mkdir -p dummytxt
if [ ! -s dummytxt/dummy.txt ]; then
  # The text an encrypted mail shows in place of its body (CP932 with CR LF).
  printf 'Zuvenna のダミーテキストです。\r\n暗号メールの本文は添付の暗号ファイルにあり、受信側で復号して読みます。\r\n' |
    iconv -f UTF-8 -t CP932 > dummytxt/dummy.txt
fi
if [ ! -e sample-key.txt ]; then
  # Serpent, CBC, 128-bit key and IV (see README.md for the key files).
  (umask 077; printf '2\n128\n000102030405060708090a0b0c0d0e0f\n0f0e0d0c0b0a09080706050403020100\n' > sample-key.txt)
  ./zuv settings set smtpHost 127.0.0.1 mailAddress me@example.jp senderName "Sample user" >/dev/null
  ./zuv addr add --name "自分 (テスト)" --address me@example.jp \
    --ecprg1 serpent-seal --eckey1 sample-key.txt --dcprg1 serpent-open --dckey1 sample-key.txt >/dev/null
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start ZUVMJ under a virtual one with  xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec ./ZUVMJ
