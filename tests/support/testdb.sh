#!/usr/bin/env bash
# Creates (setup) or drops (cleanup) the database of one test run on the local Firebird server.
#   testdb.sh setup STATEFILE KALMORA_DB_TOOL
#   testdb.sh cleanup STATEFILE
# A run repeated by `ctest --repeat` sets up again before it cleans up once: each setup first
# drops the database the state file still names, and a setup that fails drops what it made.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
action=$1; state=$2

sysdba_credentials() {
  if [ -z "${ISC_PASSWORD:-}" ] && [ -r /etc/firebird/3.0/SYSDBA.password ]; then
    # The password file is read as data (KEY=value or KEY="value"), never run.
    while IFS= read -r line || [ -n "$line" ]; do
      [[ $line =~ ^[[:space:]]*(ISC_USER|ISC_PASSWORD)=\"?([^\"]*)\"?[[:space:]]*$ ]] || continue
      export "${BASH_REMATCH[1]}=${BASH_REMATCH[2]}"
    done < /etc/firebird/3.0/SYSDBA.password
  fi
}

# Drops the database and removes its folder (only a folder this script made).
drop_database() {
  local db=$1 path=${1#*:}
  sysdba_credentials
  printf "drop database;\n" | isql-fb -q "$db" >/dev/null 2>&1 || true
  case $path in /tmp/kalmora-test.*/kalmora.fdb) rm -rf "$(dirname "$path")" ;; esac
}

case $action in
setup)
  tool=$3
  if [ -f "$state" ]; then
    drop_database "$(cat "$state")"
    rm -f "$state"
  fi
  "$top/scripts/start-firebird.sh"
  dir=$(mktemp -d /tmp/kalmora-test.XXXXXX)
  chmod 1777 "$dir"
  db="localhost:$dir/kalmora.fdb"
  if ! "$tool" create "$db" --demo; then
    drop_database "$db"
    exit 1
  fi
  mkdir -p "$(dirname "$state")"
  echo "$db" > "$state"
  ;;
cleanup)
  [ -f "$state" ] || exit 0
  drop_database "$(cat "$state")"
  rm -f "$state"
  ;;
*) echo "usage: testdb.sh setup|cleanup STATEFILE [TOOL]" >&2; exit 2 ;;
esac
