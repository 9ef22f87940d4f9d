#!/usr/bin/env bash
# Builds everything, or the targets named. Usage: scripts/build.sh [release|sanitize] [TARGET...]
#   release   optimised build in build/ (executables in build/bin/)
#   sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-san/
#   TARGET    e.g. `programs` (what scripts/run.sh needs) or one test binary
# ZUV_WERROR=ON (as CI sets it) makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release)  dir=build;     flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) dir=build-san; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_SANITIZE=ON) ;;
  *) echo "usage: $0 [release|sanitize] [TARGET...]" >&2; exit 2 ;;
esac
# A compiler cache, where one is installed, makes a rebuild in a fresh clone quick.
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" -DZUV_WERROR="${ZUV_WERROR:-OFF}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
