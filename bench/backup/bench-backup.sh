#!/usr/bin/env bash
# What the database tool's backup commands cost over Firebird's own tools: each measured operation
# is run by kalmora-db ("ours") and by the engine's tool alone doing the same work ("engine"), in
# turn, in the same run; the medians, the fastest runs and their ratios are printed.
#
#   bench-backup.sh DATABASE [RUNS]
#
# DATABASE: a database of the local server (localhost:/path), for example kalmora-bigdata's.
# RUNS: measured runs of each operation (3 by default), after one run of each that is not counted;
# which of the two goes first alternates from run to run.
#
#   operation                ours                                          engine alone
#   logical backup           kalmora-db backup DB --to DIR                 gbak -b DB FILE
#   physical backup, level 0 kalmora-db backup DB --to DIR --level 0       nbackup -B 0 DB FILE
#   logical restore          kalmora-db restore COPY localhost:NEW         gbak -c FILE localhost:NEW
#   physical restore         kalmora-db restore COPY localhost:NEW         nbackup -R NEW FILE (+ chown)
#
# Ours includes all it adds: the manifest (the tables' rows and checksums in two snapshots, the
# checksum of the copy), the checks of the name, the work name and the rename. Needs root (nbackup
# reads the database file; a physically restored file is given to the server's user) and the
# server's SYSDBA password (ISC_USER / ISC_PASSWORD or /etc/firebird/3.0/SYSDBA.password).
set -euo pipefail
db=${1:?usage: bench-backup.sh DATABASE [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
tool=$here/../../db/kalmora-db
path=${db#*:}
[ "$(id -u)" -eq 0 ] || { echo "bench-backup.sh: needs root (nbackup reads the database file)" >&2; exit 1; }
[ -e "$path" ] || { echo "bench-backup.sh: $path is not on this machine" >&2; exit 1; }
if [ -z "${ISC_PASSWORD:-}" ]; then
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]*(ISC_USER|ISC_PASSWORD)=\"?([^\"]*)\"?[[:space:]]*$ ]] && export "${BASH_REMATCH[1]}=${BASH_REMATCH[2]}"
  done </etc/firebird/3.0/SYSDBA.password
fi
export ISC_USER=${ISC_USER:-SYSDBA} ISC_PASSWORD

work=$(mktemp -d /tmp/kalmora-bench-backup.XXXXXX)
chmod 1777 "$work"
cleanup() {
  local f
  for f in "$work"/*.fdb; do
    [ -e "$f" ] && printf "drop database;\n" | isql-fb -q "localhost:$f" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
owner=$(stat -c %U:%G "$path")

now() { date +%s.%N; }
# Seconds a command takes; its output goes to $work/last.log, a failure ends the benchmark.
timed() {
  local start end
  start=$(now)
  if ! "$@" >"$work/last.log" 2>&1; then
    cat "$work/last.log" >&2
    echo "bench-backup.sh: failed: $*" >&2
    exit 1
  fi
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' 
}
drop() { printf "drop database;\n" | isql-fb -q "localhost:$1" >/dev/null 2>&1 || rm -f "$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fastest() { sort -g | head -n 1; }

# One pair of each operation; appends the seconds to $work/<operation>.<who>.
made_logical=""; made_physical=""
pair() {
  local run=$1 first second who t
  if [ $((run % 2)) -eq 0 ]; then first=ours; second=engine; else first=engine; second=ours; fi
  for op in logical-backup physical-backup logical-restore physical-restore; do
    for who in $first $second; do
      rm -rf "$work/copies"; mkdir -p "$work/copies"
      case $op.$who in
        logical-backup.ours) t=$(timed "$tool" backup "$db" --to "$work/copies")
          rm -f "$work/logical.fbk"*; mv "$work"/copies/*-logical.fbk "$work/logical.fbk"; mv "$work"/copies/*.manifest "$work/logical.fbk.manifest"
          sed -i 's/^file=.*/file=logical.fbk/' "$work/logical.fbk.manifest" ;;
        logical-backup.engine) t=$(timed gbak -b "$db" "$work/copies/engine.fbk") ;;
        physical-backup.ours) t=$(timed "$tool" backup "$db" --to "$work/copies" --level 0)
          rm -f "$work/physical.nbk"*; mv "$work"/copies/*-L0.nbk "$work/physical.nbk"; mv "$work"/copies/*.manifest "$work/physical.nbk.manifest" ;;
        physical-backup.engine) t=$(timed nbackup -B 0 "$db" "$work/copies/engine.nbk") ;;
        logical-restore.ours) t=$(timed "$tool" restore "$work/logical.fbk" "localhost:$work/restored.fdb"); drop "$work/restored.fdb" ;;
        logical-restore.engine) t=$(timed gbak -c "$work/logical.fbk" "localhost:$work/restored.fdb"); drop "$work/restored.fdb" ;;
        physical-restore.ours) t=$(timed "$tool" restore "$work/physical.nbk" "localhost:$work/restored.fdb"); drop "$work/restored.fdb" ;;
        physical-restore.engine) t=$(timed bash -c 'nbackup -R "$1" "$2" && chown "$3" "$1" && chmod 0660 "$1"' restore \
                                      "$work/restored.fdb" "$work/physical.nbk" "$owner"); drop "$work/restored.fdb" ;;
      esac
      [ "$run" -eq 0 ] || echo "$t" >>"$work/$op.$who"
      printf '  run %d  %-17s %-6s %8.2f s%s\n' "$run" "$op" "$who" "$t" "$([ "$run" -eq 0 ] && echo "  (not counted)")"
    done
  done
}

size=$(stat -c %s "$path")
echo "database: $db ($(numfmt --to=iec "$size")), $runs runs, $(nproc) cores, $(uptime | sed 's/.*load/load/')"
for run in $(seq 0 "$runs"); do pair "$run"; done
echo
printf '%-17s %12s %12s %7s   %12s %12s %7s\n' operation "ours (med)" "engine (med)" ratio "ours (min)" "engine (min)" ratio
for op in logical-backup physical-backup logical-restore physical-restore; do
  o=$(median <"$work/$op.ours"); e=$(median <"$work/$op.engine")
  om=$(fastest <"$work/$op.ours"); em=$(fastest <"$work/$op.engine")
  printf '%-17s %10.2f s %10.2f s %7.3f   %10.2f s %10.2f s %7.3f\n' "$op" "$o" "$e" "$(awk -v a="$o" -v b="$e" 'BEGIN { print a / b }')" \
    "$om" "$em" "$(awk -v a="$om" -v b="$em" 'BEGIN { print a / b }')"
done
echo "load at the end: $(uptime | sed 's/.*load average: //')"
