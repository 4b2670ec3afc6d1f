#!/usr/bin/env bash
# Installs what is missing, builds the two programs and the simulator (not
# the tests), starts the simulated controller on a pseudo-terminal published
# as COM1 and runs tarmis against it; with --viewer (anywhere among the
# arguments), korsel instead. Other arguments go to the simulator (e.g.
# --channels 1).
# The demo ends when the program closes; when tarmis handed the controller
# over to korsel ("Просмотреть архив"), once that korsel has closed too.
# Then the simulator ends and its ports folder goes; Ctrl-C ends it all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=tarmis
sim_args=()
for arg in "$@"; do
  if [ "$arg" = --viewer ]; then program=korsel; else sim_args+=("$arg"); fi
done
"$root/scripts/install-deps.sh"
# Only what the demo runs; the same build folder as the tests, so a later
# ./scripts/test.sh builds the rest there and nothing twice.
"$root/scripts/build.sh" tarmis korsel zlsim
build=${ZL_BUILD_DIR:-$root/build}

work=$(mktemp -d "${TMPDIR:-/tmp}/zl-demo.XXXXXX")
ports=$work/ports
mkdir "$ports"
sim_pid=""
x_pid=""

# The korsel that tarmis hands the controller to is started detached, in a
# session of its own, so it is no child of this script: it is known by the
# demo's ports folder in its environment.
viewers() {
  local d comm
  for d in /proc/[0-9]*; do
    { read -r comm <"$d/comm"; } 2>/dev/null || continue
    [ "$comm" = korsel ] || continue
    grep -Fxqsz "ZL_PORTS_DIR=$ports" "$d/environ" && echo "${d#/proc/}"
  done
  return 0
}

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  local pids
  mapfile -t pids < <(viewers)
  if [ ${#pids[@]} -gt 0 ]; then
    # It closes on SIGTERM the ordinary way (settings saved, port released).
    kill -TERM "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 200); do [ -z "$(viewers)" ] && break; sleep 0.1; done
    mapfile -t pids < <(viewers)
    if [ ${#pids[@]} -gt 0 ]; then kill -KILL "${pids[@]}" 2>/dev/null || true; fi
  fi
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null || true; wait "$x_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The simulator and the X server run in sessions of their own: Ctrl-C in the
# terminal reaches only this script and the program, which close the ordinary
# way (settings written) while their line and their display are still there;
# the cleanup ends those two last.
setsid "$build/bin/zlsim" --ports-dir "$ports" --com 1 ${sim_args[@]+"${sim_args[@]}"} &
sim_pid=$!
for _ in $(seq 50); do
  [ -e "$ports/COM1" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    # A bad argument: the simulator has said what is wrong.
    status=0
    wait "$sim_pid" || status=$?
    sim_pid=""
    [ "$status" -eq 0 ] && exit 0  # --help
    echo "the simulator did not start" >&2
    exit 1
  fi
  sleep 0.1
done
[ -e "$ports/COM1" ] || { echo "the simulator did not start" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running $program on a virtual X server (Xvfb)." >&2
  # A server of the demo's own (not xvfb-run's, which ends with the
  # program): a korsel started by the hand-over keeps it.
  setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
  x_pid=$!
  for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    kill -0 "$x_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -s "$work/display" ]; then
    cat "$work/xvfb.log" >&2
    echo "the virtual X server did not start" >&2
    exit 1
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
fi

export ZL_PORTS_DIR="$ports"
status=0
"$build/bin/$program" || status=$?
if [ -n "$(viewers)" ]; then
  echo "korsel has the simulated controller now; the demo ends when korsel closes." >&2
  while [ -n "$(viewers)" ]; do sleep 0.5; done
fi
exit "$status"
