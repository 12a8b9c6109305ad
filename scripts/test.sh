#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests need and runs every test
# on the ordinary build (build/), and a second time on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/) unless KALMORA_SANITIZE=0.
# Arguments go to both ctest runs (for example -R test_grid).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/start-firebird.sh"
"$top/scripts/start-slapd.sh"

# run_pass TITLE BUILD_DIR SANITIZE [ctest arguments...]
# Says how long the build and the tests took: wall time and the processor time they used.
run_pass() {
  local title=$1 build=$2 sanitize=$3 TIMEFORMAT
  shift 3
  echo "== $title: building in $build"
  TIMEFORMAT="== $title: built in %0R s (processor %0U s user, %0S s system)"
  time KALMORA_BUILD_DIR=$build KALMORA_SANITIZE=$sanitize "$top/scripts/build.sh" || return 1
  echo "== $title: testing"
  TIMEFORMAT="== $title: tested in %0R s (processor %0U s user, %0S s system)"
  time ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
}

status=0
run_pass "ordinary build" "${KALMORA_BUILD_DIR:-$top/build}" 0 "$@" || status=1
case ${KALMORA_SANITIZE:-1} in
  0|OFF|off|no) ;;
  *) run_pass "sanitizer build" "${KALMORA_ASAN_BUILD_DIR:-$top/build-asan}" 1 "$@" || status=1 ;;
esac
exit $status
