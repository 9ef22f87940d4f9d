#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each one for SECONDS seconds
# (default 60; CI's smoke run: fuzz/run.sh 30).
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   targets: header multipart transfer katakana container keyloom_open pop3 shortcut key_package
# Needs clang and the libFuzzer runtime (Debian: clang libclang-rt-14-dev).
# The corpus grows in $ZUV_FUZZ_BUILD/corpus/<target> (default build-fuzz/),
# seeded from fuzz/seeds and the test messages in tests/data/mime.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then targets=(header multipart transfer katakana container keyloom_open pop3 shortcut key_package); fi
build=${ZUV_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)"

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  seeds=()
  dict=fuzz/mime.dict
  case $target in
    header | multipart) seeds=(tests/data/mime/py) ;;
    container) seeds=(fuzz/seeds/container) dict=fuzz/container.dict ;;
    *) seeds=(fuzz/seeds/$target) ;;
  esac
  echo "== $target: ${seconds}s"
  "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -dict="$dict" -print_final_stats=1 "$corpus" "${seeds[@]}"
done
