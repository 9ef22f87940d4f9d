#!/usr/bin/env bash
# Pictures of ZUVMJ's windows for the README: starts the real windows (the
# zuvmj_screenshots picture taker, built on the same library as ZUVMJ) under
# Xvfb in a prepared start directory and saves one PNG per window and dialog
# into docs/screenshots/.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$PWD/docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/zuv" init "$work" >/dev/null
cd "$work"
printf 'Zuvenna のダミーテキストです。\r\n暗号メールの本文の代わりに表示されます。\r\n' | iconv -f UTF-8 -t CP932 > dummytxt/dummy.txt
"$OLDPWD/$build/bin/zuv" addr add --name "山田 太郎" --address taro@example.jp --org "山田商店" \
  --ecprg1 serpent-seal --eckey1 taro.key --dcprg1 serpent-open --dckey1 taro.key >/dev/null
"$OLDPWD/$build/bin/zuv" addr add --name "鈴木 花子" --address hanako@example.jp --org "鈴木設計" \
  --ecprg1 mars-seal --eckey1 hanako.key --dcprg1 mars-open --dckey1 hanako.key >/dev/null
"$OLDPWD/$build/bin/zuv" addr add --name "Sato Ichiro" --address ichiro@example.com --org "Sato & Co." >/dev/null
# Japanese mail in every folder: all arrive in the inbox, then two move on.
"$OLDPWD/$build/bin/zuv" import "$OLDPWD"/tests/data/ui/*.eml >/dev/null
python3 - <<'PY'
import sqlite3
db = sqlite3.connect("mailbox/sqmail.db")
db.execute("update MailTbl set state=3 where id=4")
db.execute("update MailTbl set state=4 where id=3")
db.execute("update MailTbl set state=2, read=NULL where id=5")
db.commit()
PY
# The key of the correspondent the web-mail picture encrypts for, and a few
# favourites.
ln -s "$OLDPWD/$build/bin/serpent-seal" "$OLDPWD/$build/bin/serpent-open" .
printf '2\n128\n000102030405060708090A0B0C0D0E0F\n0F0E0D0C0B0A09080706050403020100\n' > taro.key
favourites=$work/data/zuvenna/Favorites
mkdir -p "$favourites/ニュース" "$favourites/仕事"
printf '[InternetShortcut]\nURL=https://mail.example.jp/\n' > "$favourites/ウェブメール.url"
printf '[InternetShortcut]\nURL=https://www.example.com/\n' > "$favourites/example.url"
printf '[InternetShortcut]\nURL=https://news.example.jp/\n' > "$favourites/ニュース/国内.url"
printf '[InternetShortcut]\nURL=https://news.example.jp/world\n' > "$favourites/ニュース/海外.url"
printf '[InternetShortcut]\nURL=https://intra.example.jp/\n' > "$favourites/仕事/社内ポータル.url"
export XDG_DATA_HOME=$work/data QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
export ZUV_PROFILE=$work/ZUVMJ.ini ZUV_REGISTRY=$work/registry.ini
xvfb-run -a -s "-screen 0 1280x800x24" "$OLDPWD/$build/bin/zuvmj_screenshots" "$out"
ls -1 "$out"
