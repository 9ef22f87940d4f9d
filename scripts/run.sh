#!/usr/bin/env bash
# Installs what is needed, builds the release binaries and prepares a ready
# start directory (run/): the client's folders, the cipher tools and `zuv`.
# Until the windowed client exists, it then prints how to use the tools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
build/bin/zuv init run
for tool in build/bin/*-seal build/bin/*-open build/bin/zuv build/bin/KeyLoom; do
  [ -e "$tool" ] && cp -f "$tool" run/
done
cat <<MSG

Zuvenna is built. The start directory run/ holds the cipher tools and zuv:
$(cd run && ls -1 -- *-seal *-open zuv 2>/dev/null | sed 's/^/  /')

Each cipher tool is used as:  TOOL keyfile infile outfile   (see README.md for the key files)
Example (Serpent, CBC, 128-bit key):
  cd run
  printf '2\n128\n000102030405060708090a0b0c0d0e0f\n0f0e0d0c0b0a09080706050403020100\n' > k.txt
  echo hello > plain.txt
  ./serpent-seal k.txt plain.txt sealed.bin && ./serpent-open k.txt sealed.bin back.txt

The client's command line runs in the start directory:  cd run && ./zuv --help
The key tool:  cd run && ./KeyLoom   (the dialog; ./KeyLoom --help for its command line)
MSG
