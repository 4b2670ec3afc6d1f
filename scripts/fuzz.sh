#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them for as long as
# asked: scripts/fuzz.sh TARGET SECONDS. New inputs are kept in the build
# folder; a crash leaves its input in the current folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET SECONDS}
seconds=${2:?usage: fuzz.sh TARGET SECONDS}
build=${ZL_FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZL_FUZZ=ON -DZL_BUILD_TESTS=OFF -DZL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$target"
mkdir -p "$build/fuzz/corpus/$target"
export QT_QPA_PLATFORM=offscreen
exec "$build/bin/$target" -max_total_time="$seconds" -max_len=4096 \
  "$build/fuzz/corpus/$target" "$root/fuzz/corpus/$target"
