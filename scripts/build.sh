#!/usr/bin/env bash
# Configures and builds into ./build (or $ZL_BUILD_DIR): everything, or only
# the targets given as arguments (e.g. tarmis korsel zlsim).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "$(nproc)" --target "$@"
else
  cmake --build "$build" -j "$(nproc)"
fi
