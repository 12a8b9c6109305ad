#!/usr/bin/env bash
# Runs each test program N times over, two at a time as scripts/test.sh does, on one run
# database and one run directory set up once (a program that fails one run in N shows here,
# where a single pass would let it through). Says for each program how many runs passed.
#   scripts/repeat-tests.sh N [ctest arguments...]      (KALMORA_BUILD_DIR, default build/)
# A program stops repeating at its first failure; its output is shown.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
n=${1:?usage: repeat-tests.sh N [ctest arguments...]}
shift
build=${KALMORA_BUILD_DIR:-$top/build}
"$top/scripts/start-firebird.sh"
"$top/scripts/start-slapd.sh"

# The run database's and directory's setup and cleanup (label "fixture") run once, around all.
ctest --test-dir "$build" -L '^fixture$' -R '_setup$' --output-on-failure
cleanup() { ctest --test-dir "$build" -L '^fixture$' -R '_cleanup$' >/dev/null; }
trap cleanup EXIT

log=$(mktemp)
status=0
ctest --test-dir "$build" -FA '.*' -LE '^fixture$' --repeat until-fail:"$n" -j"$(nproc)" --output-on-failure \
  "$@" | tee "$log" || status=1
echo "== runs passed of $n, by program"
sed -nE 's/^[[:space:]]*([0-9]+\/[0-9]+ )?[[:space:]]*Test +#[0-9]+: ([^ ]+) \.*[^A-Za-z]*(Passed|\*\*\*Failed|Failed|.*Exception|\*\*\*Timeout|Not Run|\*\*\*Skipped).*/\2 \3/p' "$log" |
  awk -v n="$n" '{ runs[$1]++; if ($2 == "Passed") ok[$1]++; else bad[$1] = $2 }
       END { for (t in runs) printf "%-40s %d of %d%s\n", t, ok[t], n, (t in bad) ? "  (" bad[t] ")" : "" }' | sort
rm -f "$log"
exit $status
