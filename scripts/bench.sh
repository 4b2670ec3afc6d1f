#!/usr/bin/env bash
# Builds and runs every benchmark, then prints all their figures in one
# table, each beside its goal. Each benchmark's own report is kept in
# build/bench-logs/. Runs headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${ZL_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
logs="$build/bench-logs"
mkdir -p "$logs"

# name, then its arguments
benches=(
  "bench_discovery 20 --no-real-ports"
  "bench_live_tick"
  "bench_archive_read"
  "bench_export"
  "bench_stat_view"
  "bench_viewer_idle"
)
for b in "${benches[@]}"; do
  set -- $b
  exe="$build/bin/$1"
  if [ ! -x "$exe" ]; then
    echo "($1 is not built here)" >&2
    continue
  fi
  echo "running $*" >&2
  "$exe" "${@:2}" >"$logs/$1.log" 2>&1 || echo "($1 ended with an error; see $logs/$1.log)" >&2
done

echo
printf '%-52s %-16s %-20s %s\n' "figure" "measured" "goal" ""
printf '%-52s %-16s %-20s %s\n' "------" "--------" "----" ""
cat "$logs"/*.log | awk -F'\t' '$1 == "FIGURE" { printf "%-52s %-16s %-20s %s\n", $2, $3, $4, $5 }'
