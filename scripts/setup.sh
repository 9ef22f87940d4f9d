#!/usr/bin/env bash
# Installs every system package the build, the tests and the benchmarks need.
# Idempotent: a second run installs nothing new.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libgcrypt20-dev libcrypto++-dev libbotan-2-dev libssl-dev libsqlite3-dev sqlite3
  time openssl mpack libgmime-3.0-dev clang libclang-rt-14-dev
  dovecot-core dovecot-pop3d python3-aiosmtpd fetchmail msmtp
  libsodium-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev fonts-noto-cjk xvfb xauth imagemagick poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
