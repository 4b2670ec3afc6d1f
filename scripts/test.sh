#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; then the
# same tests again in a second build under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${ZL_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)

asan=${ZL_ASAN_BUILD_DIR:-$root/build-asan}
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZL_SANITIZE=ON -DZL_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
(cd "$asan" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

# The fuzz targets, each for a fixed number of inputs.
fuzz=${ZL_FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZL_FUZZ=ON -DZL_BUILD_TESTS=OFF -DZL_BUILD_BENCH=OFF >/dev/null
cmake --build "$fuzz" -j "$(nproc)" --target fuzz_all
cd "$fuzz"
ctest --output-on-failure -j "$(nproc)" --timeout 600
