#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests need and runs every test on
# the ordinary build (build/); with KALMORA_SANITIZE=1 runs them a second time on a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
# Arguments go to both ctest runs (for example -R test_grid).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/start-firebird.sh"
"$top/scripts/start-slapd.sh"

# run_pass TITLE BUILD_DIR SANITIZE [ctest arguments...]
run_pass() {
  local title=$1 build=$2 sanitize=$3
  shift 3
  echo "== $title: building in $build"
  KALMORA_BUILD_DIR=$build KALMORA_SANITIZE=$sanitize "$top/scripts/build.sh"
  echo "== $title: testing"
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
}

status=0
run_pass "ordinary build" "${KALMORA_BUILD_DIR:-$top/build}" 0 "$@" || status=1
if [ "${KALMORA_SANITIZE:-0}" != 0 ]; then
  run_pass "sanitizer build" "${KALMORA_ASAN_BUILD_DIR:-$top/build-asan}" 1 "$@" || status=1
fi
exit $status
