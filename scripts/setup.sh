#!/usr/bin/env bash
# Installs every system package the build, the tests and the benchmarks need,
# and the system user the POP3 test server reads mail as.
# Idempotent: a second run installs nothing new.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libgcrypt20-dev libcrypto++-dev libbotan-2-dev libssl-dev libsqlite3-dev sqlite3
  time openssl mpack libgmime-3.0-dev clang libclang-rt-14-dev
  dovecot-core dovecot-pop3d python3-aiosmtpd fetchmail msmtp
  libsodium-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-translations-l10n fonts-noto-cjk xvfb xauth imagemagick poppler-utils
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi

# Dovecot refuses to read mail as root: the test server (tests/net/servers/
# pop3_server.py) runs its mail process as this user.
if ! getent passwd zuvmail > /dev/null; then
  "${sudo_cmd[@]}" useradd --system --no-create-home --shell /usr/sbin/nologin zuvmail
fi
