#!/usr/bin/env bash
# Installs what is missing, then runs three stages, each whatever became of
# the others: every test in the normal build, the same tests again in a
# second build under AddressSanitizer and UBSan, and the fuzz targets. A
# stage fails when its build or any of its tests fails. Ends with each
# stage's CTest summary and the failed stages; the exit status is non-zero
# when any stage failed. ZL_STAGES picks stages (default "normal asan fuzz").
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" || exit 1
stages=${ZL_STAGES:-normal asan fuzz}
jobs=$(nproc)
summaries=$(mktemp -d)
trap 'rm -rf "$summaries"' EXIT

# run_ctest STAGE FOLDER TIMEOUT: the stage's tests, their summary kept for
# the end of the run.
run_ctest() {
  local stage=$1 dir=$2 timeout=$3
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout "$timeout") 2>&1 |
    tee "$summaries/$stage.log"
  local rc=${PIPESTATUS[0]}
  sed -n '/tests passed, /,$p' "$summaries/$stage.log" >"$summaries/$stage"
  rm -f "$summaries/$stage.log"
  return "$rc"
}

# Each stage returns 1 when its build failed, 2 when its tests did.
stage_normal() {
  local build=${ZL_BUILD_DIR:-$root/build}
  "$root/scripts/build.sh" || return 1
  QT_QPA_PLATFORM=offscreen run_ctest normal "$build" 900 || return 2
}

stage_asan() {
  local asan=${ZL_ASAN_BUILD_DIR:-$root/build-asan}
  cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZL_SANITIZE=ON -DZL_BUILD_BENCH=OFF >/dev/null || return 1
  cmake --build "$asan" -j "$jobs" || return 1
  QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp \
    run_ctest asan "$asan" 900 || return 2
}

# The fuzz targets, each for a fixed number of inputs.
stage_fuzz() {
  local fuzz=${ZL_FUZZ_BUILD_DIR:-$root/build-fuzz}
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZL_FUZZ=ON -DZL_BUILD_TESTS=OFF -DZL_BUILD_BENCH=OFF >/dev/null || return 1
  cmake --build "$fuzz" -j "$jobs" --target fuzz_all || return 1
  QT_QPA_PLATFORM=offscreen run_ctest fuzz "$fuzz" 600 || return 2
}

failed=()
for stage in $stages; do
  if ! declare -F "stage_$stage" >/dev/null; then
    echo "no stage called $stage (stages: normal asan fuzz)" >&2
    failed+=("$stage (no such stage)")
    continue
  fi
  echo "==== stage $stage" >&2
  "stage_$stage"
  case $? in
    0) ;;
    1) failed+=("$stage (build)") ;;
    *) failed+=("$stage (tests)") ;;
  esac
done

# The verdict first, so that the run ends with CTest's own summaries.
echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
else
  echo "every stage passed: $stages"
fi
echo "==== summary"
for stage in $stages; do
  echo "---- $stage"
  if [ -s "$summaries/$stage" ]; then
    cat "$summaries/$stage"
  else
    echo "(no tests ran)"
  fi
done
[ ${#failed[@]} -eq 0 ]
