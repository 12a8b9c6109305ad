#!/usr/bin/env bash
# Configures and builds the whole project into build/ (or KALMORA_BUILD_DIR).
# KALMORA_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer, without the
# benchmarks and the clerk-session programs, which its tests do not run (scripts/test.sh does so
# in build-asan/ for its second pass). Where ccache is installed the compiler runs through it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KALMORA_BUILD_DIR:-$top/build}
options=(-DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}")
case ${KALMORA_SANITIZE:-0} in
  0|OFF|off|"") options+=(-DKALMORA_SANITIZE=OFF) ;;
  *) options+=(-DKALMORA_SANITIZE=ON -DKALMORA_BENCHMARKS=OFF -DKALMORA_SESSION_PROGRAMS=OFF) ;;
esac
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Files compiled with a precompiled header are cached only with these (the header's own
  # checks stand in for ccache's).
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
cmake -S "$top" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" -- -j"$(nproc)"
