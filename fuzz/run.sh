#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each one for SECONDS seconds
# (default 60), for runs longer than the tests' replay of the kept corpus.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   targets: those of fuzz/targets.cmake
# Needs clang and the libFuzzer runtime (Debian: clang libclang-rt-14-dev).
# Each run starts from the kept corpus fuzz/corpus/<target> (and, for the
# mail readers, the test messages in tests/data/mime); what it finds grows
# in $ZUV_FUZZ_BUILD/corpus/<target> (default build-fuzz/), and a crash or a
# hang goes to $ZUV_FUZZ_BUILD/artifacts/<target>/ as crash-* or timeout-*,
# to be minimised and kept (docs/DEVELOPING.md).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  read -r -a targets < <(sed -n 's/^set(ZUV_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)
fi
build=${ZUV_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

for target in "${targets[@]}"; do
  found=$build/corpus/$target artifacts=$build/artifacts/$target
  mkdir -p "$found" "$artifacts"
  inputs=(fuzz/corpus/"$target")
  dict=fuzz/mime.dict
  case $target in
    header | multipart) inputs+=(tests/data/mime/py) ;;
    container) dict=fuzz/container.dict ;;
  esac
  echo "== $target: ${seconds}s"
  "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -dict="$dict" -artifact_prefix="$artifacts/" -print_final_stats=1 "$found" "${inputs[@]}"
done
