#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated controller on a
# pseudo-terminal published as COM1 and runs tarmis against it.
# Extra arguments go to the simulator (e.g. --channels 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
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
  echo "No display found: running tarmis on a virtual X server (xvfb-run)." >&2
  xvfb-run -a "$build/bin/tarmis"
else
  "$build/bin/tarmis"
fi
