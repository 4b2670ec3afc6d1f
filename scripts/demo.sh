#!/usr/bin/env bash
# Installs what is missing, builds the two programs and the simulator (not
# the tests), starts the simulated controller on a pseudo-terminal published
# as COM1 and runs tarmis against it; with --viewer first, korsel instead.
# When the program closes, the simulator ends and its ports folder goes.
# Other arguments go to the simulator (e.g. --channels 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=tarmis
if [ "${1:-}" = "--viewer" ]; then
  program=korsel
  shift
fi
"$root/scripts/install-deps.sh"
# Only what the demo runs; the same build folder as the tests, so a later
# ./scripts/test.sh builds the rest there and nothing twice.
"$root/scripts/build.sh" tarmis korsel zlsim
build=${ZL_BUILD_DIR:-$root/build}

ports=$(mktemp -d "${TMPDIR:-/tmp}/zl-ports.XXXXXX")
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$ports"
}
trap cleanup EXIT INT TERM

"$build/bin/zlsim" --ports-dir "$ports" --com 1 "$@" &
sim_pid=$!
for _ in $(seq 50); do [ -e "$ports/COM1" ] && break; sleep 0.1; done
[ -e "$ports/COM1" ] || { echo "the simulator did not start" >&2; exit 1; }

export ZL_PORTS_DIR="$ports"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running $program on a virtual X server (xvfb-run)." >&2
  xvfb-run -a "$build/bin/$program"
else
  "$build/bin/$program"
fi
