#!/usr/bin/env bash
# Checks testdb.sh's bookkeeping with a stand-in for the database tool that writes the file: a
# setup repeated before its cleanup leaves one database, the cleanup leaves none, and a setup whose
# tool fails leaves nothing behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/kalmora-testdb-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
state=$work/state
cat > "$work/tool" <<'TOOL'
#!/usr/bin/env bash
# create DATABASE --demo: the file of the database, nothing else.
path=${2#*:}
echo data > "$path"
TOOL
cat > "$work/broken-tool" <<'TOOL'
#!/usr/bin/env bash
path=${2#*:}
echo part > "$path"
echo "$path" > "$(dirname "$0")/made"
exit 3
TOOL
chmod +x "$work/tool" "$work/broken-tool"
fail() { echo "FAIL: $*" >&2; exit 1; }
folder() { local db; db=$(cat "$state"); dirname "${db#*:}"; }

"$here/testdb.sh" setup "$state" "$work/tool" >/dev/null
first=$(folder)
[ -f "$first/kalmora.fdb" ] || fail "setup made no database"
"$here/testdb.sh" setup "$state" "$work/tool" >/dev/null
second=$(folder)
[ "$first" != "$second" ] || fail "the repeated setup reused $first"
[ ! -e "$first" ] || fail "the repeated setup left the earlier database in $first"
[ -f "$second/kalmora.fdb" ] || fail "the repeated setup made no database"
"$here/testdb.sh" cleanup "$state"
[ ! -e "$second" ] || fail "cleanup left $second"
[ ! -e "$state" ] || fail "cleanup left the state file"
"$here/testdb.sh" cleanup "$state" || fail "a second cleanup failed"

if "$here/testdb.sh" setup "$state" "$work/broken-tool" >/dev/null 2>&1; then fail "a failed tool was a setup that passed"; fi
made=$(dirname "$(cat "$work/made")")
[ ! -e "$made" ] || fail "the failed setup left $made"
[ ! -e "$state" ] || fail "the failed setup wrote the state file"
echo "testdb.sh: repeated setup, cleanup and failed setup leave no database behind"
