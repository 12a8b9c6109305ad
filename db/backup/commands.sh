# The backup commands of the database tool: backup, restore, verify and scheduled-backup.
# Read by kalmora-db once it has parsed the arguments, set the server credentials and defined its
# database helpers (database_state, isql_value, sqlstring, the messages, remove_abandoned_work).
#
# The copies are made and read by Firebird's own tools: gbak for logical copies and nbackup for
# physical copies in levels (level 0 the whole database, level N the pages changed since the last
# copy of level N-1). This file names them, describes each one in a manifest beside it, checks
# them by restoring them and keeps the folder by the retention rule.
#
# A copy FOLDER/BASE-YYYY-MM-DD-HHMMSS-logical.fbk or ...-L<N>.nbk has the manifest
# COPY.manifest (lines KEY=value): its kind and level, the copy it builds on (nbackup's GUIDs),
# when it was made, its size and BLAKE2b checksum (taken from the stream as it is written), the engine and
# ODS versions, the schema's fingerprint and, for a logical copy, the rows gbak wrote of each
# table. A copy checked at once (backup --verify, scheduled-backup) also has every table's rows
# and a checksum of their values; verify adds "verified=" when a restore of the copy gave the
# manifest's figures back. The folder's state (FOLDER/kalmora-backup.state) names the last copy
# made, the last one verified, the last failure and, under the timer, the next run.
#
# Those figures are counted in a read-only snapshot of the database that begins before the copy's
# own (gbak's transaction, nbackup's freeze of the file) and counts while the copy is restored for
# its check: the copy itself costs no more than the engine's tool. The engine's own counters of
# the rows written to each table, read before that snapshot and again once the copy's own has
# begun, tell a table that could differ between the two moments (written in between, or by a
# transaction not ended): it keeps only gbak's row count, or is marked "changed", instead of a
# checksum the copy may not match.

GBAK=${GBAK:-gbak}
NBACKUP=${NBACKUP:-nbackup}
GFIX=${GFIX:-gfix}

state_name=kalmora-backup.state
# Tables whose rows are no data of the institution: the attachments of the moment, which every
# connection (this tool's too) writes and removes.
figures_exclude=" USER_SESSION "
show_progress=${show_progress:-0}
progress_base=0
progress_span=100
progress_last=-1

# Everything this run made and must remove when it fails or is stopped.
bk_children=()
bk_remove=()
bk_remove_dirs=()
bk_work_db=""     # a database this run is building (removed as a file)

bk_cleanup() {
  local pid f
  for pid in "${bk_children[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${bk_children[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  bk_children=()
  for f in "${bk_remove[@]}"; do
    [ -n "$f" ] && rm -f -- "$f"
  done
  bk_remove=()
  for f in "${bk_remove_dirs[@]}"; do
    [ -n "$f" ] && rm -rf -- "$f"
  done
  bk_remove_dirs=()
  if [ -n "$bk_work_db" ]; then
    rm -f -- "$bk_work_db"
    bk_work_db=""
  fi
}

# The folder whose state records a failure of this run (set once a folder is in use).
bk_state_folder=""

# Records a failure in the state of the folder in use, when it can be written.
record_failure() {
  [ -n "$bk_state_folder" ] && [ -d "$bk_state_folder" ] || return 0
  state_set "$bk_state_folder" "last_failure_time=$(now_iso)" "last_failure=$1" 2>/dev/null || true
}

bk_fail() {
  bk_cleanup
  echo "kalmora-db: $*" >&2
  record_failure "$*"
  exit 1
}

bk_on_signal() {
  trap - INT TERM HUP
  bk_cleanup
  rm -f "$log"
  echo "kalmora-db: прервано" >&2
  exit 130
}
trap bk_on_signal INT TERM HUP
trap 'bk_cleanup; rm -f "$log"' EXIT

now_iso() { date +%Y-%m-%dT%H:%M:%S%:z; }
epoch_of() { date -d "$1" +%s 2>/dev/null || echo 0; }

# Progress lines for a window that runs the tool ("progress=N", percent), with --progress.
progress_at() {
  [ "$show_progress" = 1 ] || return 0
  local done=$1 total=$2 p
  [ "$total" -gt 0 ] || total=1
  [ "$done" -le "$total" ] || done=$total
  p=$(( progress_base + progress_span * done / total ))
  if [ "$p" -ne "$progress_last" ]; then
    progress_last=$p
    echo "progress=$p"
  fi
}
progress_phase() { progress_base=$1; progress_span=$2; }

# What the engine's tools wrote, said plainly first when it is a known cause; their own words follow.
# $2 "writing": the tool was writing a copy (where a volume that ends means a full disk).
explain_failure() {
  local file=$1
  if grep -q -i -e "No space left on device" -e "Disk full" -e "ENOSPC" -e "Error while trying to write" "$file" \
     || { [ "${2:-}" = writing ] && grep -q -i -e "Done with volume" -e "IO error writing" "$file"; }; then
    echo "на диске не хватило места"
  elif grep -q -i -e "Done with volume" -e "unexpected end of file" -e "expected backup" -e "not a valid backup" \
      -e "backup file .* might be corrupt" -e "Invalid incremental backup" -e "Wrong file" -e "bad attribute" \
      -e "Expected data attribute" -e "wrong length" -e "not a valid database" -e "database file appears corrupt" "$file"; then
    echo "файл копии обрезан или испорчен"
  elif grep -q -i -e "user name and password are not defined" "$file"; then
    echo "сервер не принял имя пользователя или пароль (ISC_USER / ISC_PASSWORD)"
  elif grep -q -i -e "no permission" -e "not authorized" -e "only SYSDBA" -e "must be owner" -e "must be either SYSDBA" "$file"; then
    echo "у пользователя нет прав на это"
  elif grep -q -i -e "Unable to complete network request" -e "Connection refused" "$file"; then
    echo "сервер базы недоступен"
  elif grep -q -i -e "Permission denied" "$file"; then
    echo "нет доступа к файлу"
  elif grep -q -i -e "Database already opened" -e "lock\" operation" "$file"; then
    echo "база открыта другим процессом во встроенном режиме"
  else
    echo "ошибка"
  fi
}
# The engine's own words about a failure: its error lines, or else the last lines it wrote.
tool_words() {
  local errors
  errors=$(grep -i -e "error" -e "failed" -e "unable" -e "denied" -e "Done with volume" -e "unexpected" -e "not defined" \
    -e "wrong" -e "invalid" -e "corrupt" -e "exists" "$1" | grep -v -e '^[[:space:]]*$' | head -n 12 || true)
  if [ -n "$errors" ]; then
    printf '%s\n' "$errors" | sed 's/^/  /'
  else
    grep -v -e '^[[:space:]]*$' "$1" | tail -n 6 | sed 's/^/  /'
  fi
}

tool_failed() {  # MESSAGE LOGFILE [writing]
  local why
  why=$(explain_failure "$2" "${3:-}")
  {
    echo "kalmora-db: $1: $why"
    tool_words "$2"
  } >&2
  bk_cleanup
  record_failure "$1: $why"
  exit 1
}

# ---- manifests --------------------------------------------------------------------------------

manifest_of() {
  case $1 in *.manifest) printf '%s\n' "$1" ;; *) printf '%s\n' "$1.manifest" ;; esac
}
copy_of_manifest() { printf '%s\n' "${1%.manifest}"; }
# The value of KEY in the manifest (or state) file; empty when the line is not there.
manifest_get() {
  awk -v k="$2" 'index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$1" 2>/dev/null || true
}
# Sets KEY=VALUE in the file: replaces the line or adds it; the file is written anew and renamed.
manifest_set() {
  local file=$1 key=$2 value=${3//$'\n'/ } tmp
  tmp="$file.tmp-$$"
  if ! awk -v k="$key" -v v="$value" '
      index($0, k "=") == 1 { if (!done) print k "=" v; done = 1; next }
      { print }
      END { if (!done) print k "=" v }' "$file" >"$tmp" 2>/dev/null; then
    rm -f -- "$tmp"; return 1
  fi
  chmod --reference="$file" "$tmp" 2>/dev/null || true
  mv -f -- "$tmp" "$file" || { rm -f -- "$tmp"; return 1; }
}

# The checksum of a copy: BLAKE2b (b2sum), as strong as SHA-256 and twice as fast here.
checksum_of() { b2sum -- "$1" | cut -d' ' -f1; }

# Checks the copy against its manifest: the file is there, of its size and checksum.
check_copy_file() {
  local copy=$1 manifest size want_size want_sum
  manifest=$(manifest_of "$copy")
  [ -e "$copy" ] || bk_fail "файла копии $copy нет"
  [ -r "$copy" ] || bk_fail "файл копии $copy нельзя прочитать"
  want_size=$(manifest_get "$manifest" size)
  want_sum=$(manifest_get "$manifest" blake2b)
  [ -n "$want_size" ] && [ -n "$want_sum" ] || bk_fail "опись $manifest неполна: в ней нет размера или контрольной суммы копии"
  size=$(stat -c %s -- "$copy")
  if [ "$size" != "$want_size" ]; then
    bk_fail "файл копии $copy обрезан или испорчен: $size байт, по описи $want_size; копия не годится"
  fi
  if [ "$(checksum_of "$copy")" != "$want_sum" ]; then
    bk_fail "файл копии $copy испорчен: его контрольная сумма не совпадает с описью; копия не годится"
  fi
}

# Checks every file a copy needs (a physical copy: its chain) against the manifests.
check_copy_files() {
  local copy=$1 kind=$2 chain f
  if [ "$kind" = physical ]; then
    chain=$(physical_chain "$copy") || { bk_cleanup; exit 1; }
    while IFS= read -r f; do check_copy_file "$f"; done <<<"$chain"
  else
    check_copy_file "$copy"
  fi
}

# The copies a physical copy needs, level 0 first, each checked against its manifest: the chain
# is followed by nbackup's GUIDs ("based_on" names the GUID of the copy below), in the folder of
# the copy. Prints the files, one a line.
physical_chain() {
  local copy=$1 folder manifest level below base found m chain=()
  folder=$(dirname -- "$copy")
  manifest=$(manifest_of "$copy")
  chain=("$copy")
  level=$(manifest_get "$manifest" level)
  [[ $level =~ ^[0-9]$ ]] || bk_fail "в описи $manifest нет уровня копии"
  while [ "$level" -gt 0 ]; do
    base=$(manifest_get "$manifest" based_on)
    [ -n "$base" ] || bk_fail "в описи $manifest не сказано, на какой копии она построена"
    found=""
    for m in "$folder"/*.manifest; do
      [ -e "$m" ] || continue
      if [ "$(manifest_get "$m" guid)" = "$base" ]; then found=$m; break; fi
    done
    if [ -z "$found" ]; then
      bk_fail "копии уровня $((level - 1)), на которой построена $(basename -- "$(copy_of_manifest "$manifest")") (GUID $base), нет в папке $folder; без неё копию не восстановить"
    fi
    manifest=$found
    chain=("$(copy_of_manifest "$manifest")" "${chain[@]}")
    below=$(manifest_get "$manifest" level)
    [[ $below =~ ^[0-9]$ ]] && [ "$below" -lt "$level" ] \
      || bk_fail "опись $manifest не годится как копия уровня ниже $level"
    level=$below
  done
  printf '%s\n' "${chain[@]}"
}

# ---- figures of the tables ----------------------------------------------------------------------

# The stored columns of the user tables, "C<TAB>table<TAB>column<TAB>type" lines in name order (the
# type: field type, sub-type, length, scale, not null, array dimensions), and
# the engine: "E<TAB>version<TAB>ods<TAB>page size".
columns_sql() {
  cat <<'SQL'
set heading off;
select 'C' || ascii_char(9) || trim(r.rdb$relation_name) || ascii_char(9) || trim(f.rdb$field_name)
       || ascii_char(9) || d.rdb$field_type || '.' || coalesce(d.rdb$field_sub_type, 0) || '.'
       || coalesce(d.rdb$field_length, 0) || '.' || coalesce(d.rdb$field_scale, 0) || '.'
       || coalesce(f.rdb$null_flag, d.rdb$null_flag, 0) || '.' || coalesce(d.rdb$dimensions, 0)
from rdb$relations r
join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name
join rdb$fields d on d.rdb$field_name = f.rdb$field_source
where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null and coalesce(r.rdb$relation_type, 0) = 0
  and d.rdb$computed_blr is null
order by r.rdb$relation_name, f.rdb$field_name;
select 'E' || ascii_char(9) || rdb$get_context('SYSTEM', 'ENGINE_VERSION') || ascii_char(9)
       || mon$ods_major || '.' || mon$ods_minor || ascii_char(9) || mon$page_size
from mon$database;
SQL
}

# Reads the columns of database $1 into $2 (the lines of columns_sql, trimmed).
read_columns() {
  local out
  if ! out=$(columns_sql | "$ISQL" -q -b -ch UTF8 "$1" 2>"$log"); then
    return 1
  fi
  printf '%s\n' "$out" | sed -e 's/[[:space:]]*$//' | grep -E $'^[CE]\t' >"$2"
}

# The statements that give each table's figures, from the columns file $1: "F<TAB>table<TAB>rows
# <TAB>checksum" lines. The checksum adds up, over the rows, a number for every value weighed by
# the column's place: the value itself for whole numbers, days and seconds for dates and times, a
# hash for texts and blobs (no value is turned into text, which would cost the most). An array's
# elements cannot be read in SQL: an array column counts only as there or not.
figures_sql() {
  awk -F'\t' -v exclude="$figures_exclude" '
    function dq(s) { gsub(/"/, "\"\"", s); return "\"" s "\"" }
    function sq(s) { gsub(/\x27/, "\x27\x27", s); return "\x27" s "\x27" }
    # A number below a million for the value of column c of type t and scale sc.
    function term(c, t, sc, dims,   f, k) {
      if (dims > 0) return "iif(" c " is null, 1000003, 1)"
      if (t == 7 || t == 8 || t == 16) {
        if (sc >= 0) return "mod(" c ", 1000003)"
        f = "1"; for (k = 0; k < -sc; k++) f = f "0"
        return "mod(cast(" c " * " f " as bigint), 1000003)"
      }
      if (t == 12) return "mod(" c " - date \x272000-01-01\x27, 1000003)"
      if (t == 13) return "mod(datediff(second from time \x2700:00:00\x27 to " c ") * 10007 + cast(extract(millisecond from " c ") * 10 as integer), 1000003)"
      if (t == 35) return "mod(mod(datediff(second from timestamp \x272000-01-01 00:00:00\x27 to " c "), 1000003) * 10007 + cast(extract(millisecond from " c ") * 10 as integer), 1000003)"
      if (t == 10 || t == 27) return "mod(cast((" c " - floor(" c " / 1e9) * 1e9) * 1000 as bigint), 1000003)"
      if (t == 23) return "iif(" c ", 1, 2)"
      return "mod(hash(" c "), 1000003)"
    }
    $1 == "C" {
      if (index(exclude, " " $2 " ")) next
      if (!($2 in n)) { order[++tables] = $2; n[$2] = 0 }
      split($4, ty, ".")
      k = ++n[$2]
      col[$2, k] = $3; typ[$2, k] = ty[1]; scl[$2, k] = ty[4]; dim[$2, k] = ty[6]
    }
    END {
      print "set heading off;"
      for (i = 1; i <= tables; i++) {
        t = order[i]
        expr = ""
        for (k = 1; k <= n[t]; k++)
          expr = expr (k > 1 ? " + " : "") (999983 - 7 * k) " * coalesce(" term(dq(col[t, k]), typ[t, k], scl[t, k] + 0, dim[t, k] + 0) ", 1000003)"
        print "select \x27F\x27 || ascii_char(9) || " sq(t) " || ascii_char(9) || count(*) || ascii_char(9) || coalesce(sum(mod(" expr ", 2147483647)), 0) from " dq(t) ";"
      }
    }' "$1"
}

# The engine's counters of the rows inserted, updated and deleted in each table since the database
# was opened ("W<TAB>table<TAB>count"), and the tables that transactions now active have written
# ("A<TAB>table"): cheap, from the monitoring tables.
writes_sql() {
  cat <<'SQL'
set heading off;
select 'W' || ascii_char(9) || trim(t.mon$table_name) || ascii_char(9)
       || (r.mon$record_inserts + r.mon$record_updates + r.mon$record_deletes)
from mon$table_stats t join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id
where t.mon$stat_group = 0;
select distinct 'A' || ascii_char(9) || trim(t.mon$table_name)
from mon$table_stats t
join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id
join mon$transactions x on x.mon$stat_id = t.mon$stat_id
where t.mon$stat_group = 2 and x.mon$transaction_id <> current_transaction
  and r.mon$record_inserts + r.mon$record_updates + r.mon$record_deletes > 0;
commit;
SQL
}

# The schema's fingerprint: the tables, their columns and types, as SHA-256 (16 digits).
schema_fingerprint() {
  grep -E $'^C\t' "$1" | sha256sum | cut -c1-16
}

# Runs the figures statements $2 on database $1 in one read-only snapshot; the "F" lines go to $3,
# the engine's words to $4 (the run's log when not given).
figures_of() {
  local out
  if ! out=$({ echo "set transaction read only isolation level snapshot;"; cat "$2"; echo "commit;"; } \
      | "$ISQL" -q -b -ch UTF8 "$1" 2>"${4:-$log}"); then
    return 1
  fi
  printf '%s\n' "$out" | sed -e 's/[[:space:]]*$//' | grep -E $'^F\t' >"$3"
}

# ---- settings and state -------------------------------------------------------------------------

# Reads KEY=value lines of a settings file as data (KEY=value, KEY="value" or KEY='value'); only
# the keys named are taken, into conf_KEY. Nothing in the file is run.
read_settings() {
  local file=$1 line key value
  shift
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ ^[[:space:]]*([A-Z_]+)[[:space:]]*=(.*)$ ]] || continue
    key=${BASH_REMATCH[1]}; value=${BASH_REMATCH[2]}
    value=${value#"${value%%[![:space:]]*}"}
    value=${value%"${value##*[![:space:]]}"}
    if [[ $value =~ ^\"(.*)\"$ ]] || [[ $value =~ ^\'(.*)\'$ ]]; then
      value=${BASH_REMATCH[1]}
    fi
    case " $* " in *" $key "*) printf -v "conf_$key" '%s' "$value" ;; esac
  done <"$file"
}

# Sets KEY=VALUE pairs in the folder's state file (made when missing, readable by all: it holds
# names and times, no data).
state_set() {
  local folder=$1 file
  shift
  file=$folder/$state_name
  if [ ! -e "$file" ]; then
    { echo "# Состояние резервного копирования базы Velmont Kalmora (пишет kalmora-db)"; } >"$file" 2>/dev/null || return 1
    chmod 0644 "$file" 2>/dev/null || true
  fi
  local pair
  for pair in "$@"; do
    manifest_set "$file" "${pair%%=*}" "${pair#*=}" || return 1
  done
}

# Holds the folder's lock while this run works in it (one copy, check or clean-up at a time).
lock_folder() {
  local folder=$1
  [ -w "$folder" ] || return 0
  exec {bk_lock_fd}>>"$folder/.kalmora-backup.lock" || return 0
  if ! flock -n "$bk_lock_fd"; then
    echo "Папка $folder занята другим запуском kalmora-db; ожидание его окончания…" >&2
    flock -w "${KALMORA_BACKUP_LOCK_WAIT:-7200}" "$bk_lock_fd" || bk_fail "папка $folder занята другим запуском kalmora-db дольше, чем можно ждать"
  fi
}

check_folder() {
  local folder=$1
  [ -e "$folder" ] || bk_fail "папки $folder нет; создайте её или укажите другую (--to)"
  [ -d "$folder" ] || bk_fail "$folder — не папка"
  [ -w "$folder" ] && [ -x "$folder" ] || bk_fail "в папку $folder нельзя писать (пользователь $(id -un))"
}

# The name of copies of this database: its file's name without the extension, in plain letters.
copy_base() {
  local name
  name=$(basename -- "$path")
  name=${name%.*}
  name=$(printf '%s' "$name" | tr -c 'A-Za-z0-9_.-' '_')
  [ -n "$name" ] || name=kalmora
  printf '%s\n' "$name"
}

# ---- backup -------------------------------------------------------------------------------------

# nbackup's history of the database: "level<TAB>GUID<TAB>id" lines, oldest first.
backup_history() {
  local out
  out=$(printf '%s\n' "set heading off;" \
    "select 'H' || ascii_char(9) || rdb\$backup_level || ascii_char(9) || trim(rdb\$guid) || ascii_char(9) || rdb\$backup_id from rdb\$backup_history order by rdb\$backup_id;" \
    | "$ISQL" -q -b -ch UTF8 "$db" 2>"$log") || return 1
  printf '%s\n' "$out" | sed -e 's/[[:space:]]*$//' | grep -E $'^H\t' | cut -f2- || true
}

# The newest copy of level $2 in the history $1 (after the id $3, when given): "GUID<TAB>id".
history_newest() {
  awk -F'\t' -v level="$2" -v after="${3:-0}" '$1 == level && $3 > after { g = $2; id = $3 } END { if (g != "") print g "\t" id }' "$1"
}

# The verified manifest in the folder of the copy with nbackup's GUID $2; empty when none.
verified_manifest_of_guid() {
  local m
  for m in "$1"/*.manifest; do
    [ -e "$m" ] || continue
    if [ "$(manifest_get "$m" guid)" = "$2" ] && [ -n "$(manifest_get "$m" verified)" ]; then
      printf '%s\n' "$m"; return 0
    fi
  done
}

# The level of the next physical copy in the folder: 0 when this month has no verified copy of
# level 0 in it (or the database's newest level 0 is not one of the folder's), 1 when today has
# no verified level 1 on that level 0, 2 otherwise.
auto_level() {
  local folder=$1 hist l0 l1 m
  hist=$(mktemp); bk_remove+=("$hist")
  backup_history >"$hist" || tool_failed "не удалось прочитать историю физических копий базы $db" "$log"
  l0=$(history_newest "$hist" 0)
  m=""
  [ -n "$l0" ] && m=$(verified_manifest_of_guid "$folder" "${l0%%$'\t'*}")
  if [ -z "$m" ] || [ "$(date -d "$(manifest_get "$m" created)" +%Y-%m 2>/dev/null)" != "$(date +%Y-%m)" ]; then
    echo 0; return
  fi
  l1=$(history_newest "$hist" 1 "${l0##*$'\t'}")
  m=""
  [ -n "$l1" ] && m=$(verified_manifest_of_guid "$folder" "${l1%%$'\t'*}")
  if [ -z "$m" ] || [ "$(date -d "$(manifest_get "$m" created)" +%Y-%m-%d 2>/dev/null)" != "$(date +%Y-%m-%d)" ]; then
    echo 1; return
  fi
  echo 2
}

# The snapshot of the table figures (when the copy is verified at once, as the timer and the
# program do): one attachment reads the write counters (into $1.before), then begins a read-only
# snapshot transaction before the copy's own; it waits there, and is given the statements of the
# figures once the copy is made (feed_snapshot), so that it counts while the copy is restored
# and checked. The figures go to $1.
start_snapshot() {
  local out=$1 line
  mkfifo "$out.in" || return 1
  exec {bk_snap_fd}< <(stdbuf -oL "$ISQL" -q -b -ch UTF8 "$db" <"$out.in" 2>&1; echo "exit=$?")
  bk_children+=($!)
  exec {bk_snap_in}>"$out.in"
  : >"$out.before"
  if ! ( trap '' PIPE
         { writes_sql; echo "set transaction read only isolation level snapshot;";
           echo "select 'SNAPSHOT' || ascii_char(9) || current_transaction from rdb\$database;"; } >&"$bk_snap_in" ) 2>/dev/null; then
    return 1
  fi
  while IFS= read -r -u "$bk_snap_fd" line; do
    line=${line%"${line##*[![:space:]]}"}
    case $line in
      SNAPSHOT*) break ;;
      exit=*) printf '%s\n' "$line" >>"$out.log"; return 1 ;;
      W$'\t'*|A$'\t'*) printf '%s\n' "$line" >>"$out.before" ;;
      *) printf '%s\n' "$line" >>"$out.log" ;;
    esac
  done
  # The rest is read on by a process of its own, so that the snapshot never waits for a reader;
  # it must not hold the snapshot's input open, or the snapshot would wait for it forever.
  cat <&"$bk_snap_fd" >"$out" {bk_snap_in}>&- &
  bk_snap_reader=$!
  bk_children+=($bk_snap_reader)
  exec {bk_snap_fd}<&-
  bk_snap_out=$out
}

# Gives the waiting snapshot the statements of the figures ($1) and the end of its work.
feed_snapshot() {
  ( trap '' PIPE; { cat "$1"; echo "commit;"; } >&"$bk_snap_in" ) 2>/dev/null || true
  exec {bk_snap_in}>&-
}

# Waits for the snapshot's figures ("F" lines into $bk_snap_out.figures); false when they failed.
finish_snapshot() {
  local out=$bk_snap_out
  wait "$bk_snap_reader" 2>/dev/null || true
  grep -q '^exit=0$' "$out" || { cat "$out" >>"$out.log" 2>/dev/null; return 1; }
  sed -e 's/[[:space:]]*$//' "$out" | grep -E $'^F\t' >"$out.figures" || true
}

# Reads the write counters again into $1, once the copy's own snapshot has begun.
read_writes_after() {
  local out
  out=$(writes_sql | "$ISQL" -q -b -ch UTF8 "$db" 2>"$1.log") || return 1
  printf '%s\n' "$out" | sed -e 's/[[:space:]]*$//' | grep -E $'^W\t' >"$1" || true
}

# The tables that may differ between the snapshot and the copy: those whose write counter moved
# between $1 (before the snapshot) and $2 (after the copy's own began), and those that a
# transaction active before the snapshot had written. One name a line. (A table nobody wrote
# since the database was opened has no counter at all.)
changed_tables() {
  awk -F'\t' '
    FILENAME == ARGV[1] { if ($1 == "W") before[$2] = $3; else if ($1 == "A") changed[$2] = 1; next }
    { after[$2] = $3 }
    END { for (t in before) if ((before[t] + 0) != (after[t] + 0)) changed[t] = 1
          for (t in after) if ((before[t] + 0) != (after[t] + 0)) changed[t] = 1
          for (t in changed) print t }' "$1" "$2"
}

# The table lines of the manifest with the snapshot's figures ($1: "F" lines; $2: the changed
# tables; $3: the rows gbak wrote, "table<TAB>rows", or nothing for a physical copy):
# "table.NAME=rows checksum" for a table that did not change, else "table.NAME=rows" (the rows
# gbak wrote) or "table.NAME=changed".
figure_lines() {
  awk -F'\t' -v counted="${3:-}" '
    FILENAME == ARGV[1] { changed[$1] = 1; next }
    counted != "" && FILENAME == counted { rows[$1] = $2; next }
    { if (!($2 in changed) && (counted == "" || rows[$2] == $3)) print "table." $2 "=" $3 " " $4
      else if (counted != "" && ($2 in rows)) print "table." $2 "=" rows[$2]
      else print "table." $2 "=changed" }' "$2" ${3:+"$3"} "$1"
}

# Writes a copy by the engine's tool into $2, its checksum into $2.sum, with the tool's words
# in the run's log: a logical copy ($1 = logical) by gbak through a pipe (its own words, line by
# line, are read here), a physical one ($1 = level) by nbackup to its standard output. The pipe
# is read by tee, which keeps the file and gives it to b2sum as it is written.
# Calls on_copy_line for each line of gbak's words.
copy_through_pipe() {
  local kind=$1 work=$2 pipe rc=""
  # The pipe in a folder of this machine (the folder of the copies may be a share without pipes).
  pipe=$(mktemp -d)/copy
  bk_remove_dirs+=("$(dirname -- "$pipe")")
  bk_remove+=("$work.sum")
  : >"$log"
  if [ "$kind" = logical ]; then
    mkfifo "$pipe" || return 1
    { tee -- "$work" <"$pipe" 2>>"$log" | b2sum | cut -d' ' -f1 >"$work.sum"; } &
    local sum_pid=$! line gfd logfd
    bk_children+=($sum_pid)
    exec {gfd}< <(stdbuf -oL "$GBAK" -b -v "$db" "$pipe" </dev/null 2>&1; echo "exit=$?")
    bk_children+=($!)
    exec {logfd}>>"$log"
    while IFS= read -r -u "$gfd" line; do
      case $line in exit=*) rc=${line#exit=}; continue ;; esac
      printf '%s\n' "$line" >&"$logfd"
      on_copy_line "$line"
    done
    exec {gfd}<&- {logfd}>&-
    if [ "$rc" != 0 ]; then
      # gbak may have stopped before opening the pipe: its reader is given its end (an open for
      # reading and writing never waits).
      ( exec 3<>"$pipe" ) 2>/dev/null || true
      wait "$sum_pid" 2>/dev/null || true
      return 1
    fi
    wait "$sum_pid" || return 1
    [ -s "$work.sum" ] || return 1
    rm -rf -- "$(dirname -- "$pipe")"
  else
    ( set -o pipefail
      "$NBACKUP" -B "$kind" "$db" stdout </dev/null 2>>"$log" | tee -- "$work" | b2sum | cut -d' ' -f1 >"$work.sum" ) 2>>"$log" &
    bk_copy_pid=$!
    bk_children+=($bk_copy_pid)
    on_copy_started
    wait "$bk_copy_pid" || return 1
  fi
}

# Makes one copy of $db in $1: logical when $2 is empty, else physical of level $2 (or "auto");
# $3 = 1: with the snapshot of the table figures (the copy is verified at once). Sets bk_made to
# the copy's file.
make_backup() {
  local folder=$1 level=$2 figures=${3:-0} kind name file work manifest cols figs snap after stamp created
  local engine ods page_size schema size sum total_tables done_tables=0 current="" counted=""
  local hist base_guid="" guid=""
  folder=$(cd -- "$folder" && pwd)
  bk_state_folder=$folder
  if [ -n "$level" ]; then
    kind=physical
    # nbackup reads the database's file itself: it must be reachable here.
    if [ $remote -eq 1 ] && { [ $local_view -eq 0 ] || [ ! -e "$path" ]; }; then
      bk_fail "физическую копию базы $db делает kalmora-db на машине её сервера (файл $path отсюда недоступен); отсюда можно сделать логическую копию (без --level)"
    fi
    [ "$level" = auto ] && level=$(auto_level "$folder")
  else
    kind=logical
  fi
  stamp=$(date +%Y-%m-%d-%H%M%S)
  created=$(now_iso)
  if [ $kind = logical ]; then name="$(copy_base)-$stamp-logical.fbk"; else name="$(copy_base)-$stamp-L$level.nbk"; fi
  file=$folder/$name
  manifest=$file.manifest
  [ ! -e "$file" ] && [ ! -e "$manifest" ] || bk_fail "копия $file уже есть (две копии в одну секунду); повторите позже"
  work=$file.partial-$$
  bk_remove+=("$work" "$manifest.partial-$$")

  # The tables, the engine and the schema.
  cols=$(mktemp); figs=$(mktemp); snap=$(mktemp); after=$(mktemp); counted=$(mktemp)
  bk_remove+=("$cols" "$figs" "$snap" "$snap.in" "$snap.log" "$snap.before" "$snap.figures" "$after" "$after.log" "$counted")
  read_columns "$db" "$cols" || tool_failed "не удалось прочитать схему базы $db" "$log"
  total_tables=$(grep -E $'^C\t' "$cols" | cut -f2 | sort -u | wc -l)
  IFS=$'\t' read -r _ engine ods page_size < <(grep -E $'^E\t' "$cols")
  schema=$(schema_fingerprint "$cols")

  if [ $kind = physical ] && [ "$level" -gt 0 ]; then
    hist=$(mktemp); bk_remove+=("$hist")
    backup_history >"$hist" || tool_failed "не удалось прочитать историю физических копий базы $db" "$log"
    base_guid=$(history_newest "$hist" $((level - 1)))
    base_guid=${base_guid%%$'\t'*}
    [ -n "$base_guid" ] || bk_fail "у базы $db нет физической копии уровня $((level - 1)): копия уровня $level строится на ней (сделайте копию уровня $((level - 1)) или --level auto)"
    local base_manifest="" m
    for m in "$folder"/*.manifest; do
      [ -e "$m" ] || continue
      [ "$(manifest_get "$m" guid)" = "$base_guid" ] && { base_manifest=$m; break; }
    done
    [ -n "$base_manifest" ] || bk_fail "последняя копия уровня $((level - 1)) базы $db (GUID $base_guid) сделана не в папку $folder: копия уровня $level без неё не восстановится (сделайте копию уровня $((level - 1)) в эту папку или --level auto)"
  fi

  echo "Копия базы $db: $name ($([ $kind = logical ] && echo "логическая, gbak" || echo "физическая уровня $level, nbackup"))"
  progress_at 0 1

  # The snapshot of the figures begins before the copy's own.
  if [ "$figures" = 1 ]; then
    figures_sql "$cols" >"$figs"
    : >"$snap.log"
    start_snapshot "$snap" || { cat "$snap.log" >"$log"; tool_failed "не удалось прочитать базу $db" "$log"; }
  fi
  bk_counters_read=0
  on_copy_line() {
    local line=$1
    # The line after "starting transaction" comes once gbak's snapshot has begun.
    if [ "$figures" = 1 ] && [ "$bk_counters_read" = 0 ] && [ "${bk_gbak_started:-0}" = 1 ]; then
      bk_counters_read=1
      read_writes_after "$after" &
      bk_after_pid=$!
      bk_children+=($bk_after_pid)
    fi
    case $line in
      *"starting transaction"*) bk_gbak_started=1 ;;
      *"writing data for table "*)
        current=${line##*writing data for table }; current=${current%%[[:space:]]*}
        done_tables=$((done_tables + 1)); progress_at "$done_tables" "$((total_tables + 1))" ;;
      *" records written"*)
        [[ $line =~ ([0-9]+)\ records\ written ]] && [ -n "$current" ] && printf '%s\t%s\n' "$current" "${BASH_REMATCH[1]}" >>"$counted" || true ;;
    esac
  }
  on_copy_started() {
    [ "$figures" = 1 ] || return 0
    # nbackup freezes the database's file and sends new pages to the delta file beside it: the
    # counters are read again once that file is there (or when nbackup has ended).
    while kill -0 "$bk_copy_pid" 2>/dev/null && [ ! -e "$path.delta" ]; do sleep 0.02; done
    bk_counters_read=1
    read_writes_after "$after" &
    bk_after_pid=$!
    bk_children+=($bk_after_pid)
  }
  bk_gbak_started=0
  if ! copy_through_pipe "$( [ $kind = logical ] && echo logical || echo "$level")" "$work"; then
    tool_failed "$([ $kind = logical ] && echo gbak || echo nbackup) не сделал копию базы $db" "$log" writing
  fi
  if [ "$figures" = 1 ]; then
    if [ "$bk_counters_read" = 0 ]; then
      read_writes_after "$after" || { cat "$after.log" >"$log"; tool_failed "не удалось прочитать счётчики записей базы $db" "$log"; }
    else
      wait "$bk_after_pid" || { cat "$after.log" >"$log"; tool_failed "не удалось прочитать счётчики записей базы $db" "$log"; }
    fi
    # The snapshot counts now, while the copy is checked.
    feed_snapshot "$figs"
    bk_snap_copy=$file
    bk_snap_counted=$counted
    bk_snap_after=$after
  fi

  if [ $kind = physical ]; then
    # This copy's GUID in the database's history (the newest of its level).
    hist=$(mktemp); bk_remove+=("$hist")
    backup_history >"$hist" 2>/dev/null || true
    guid=$(history_newest "$hist" "$level")
    guid=${guid%%$'\t'*}
    [ -n "$guid" ] || tool_failed "nbackup не записал копию в историю базы $db" "$log"
  fi

  chmod 0640 "$work" 2>/dev/null || true
  size=$(stat -c %s -- "$work")
  sum=$(cat "$work.sum")
  rm -f -- "$work.sum"
  {
    echo "# Опись резервной копии базы Velmont Kalmora (kalmora-db)"
    echo "format=kalmora-backup 1"
    echo "file=$name"
    echo "kind=$kind"
    echo "level=${level:-0}"
    [ -n "$guid" ] && echo "guid=$guid"
    [ -n "$base_guid" ] && echo "based_on=$base_guid"
    echo "database=$db"
    echo "created=$created"
    echo "size=$size"
    echo "blake2b=$sum"
    echo "engine=$engine"
    echo "ods=$ods"
    echo "page_size=$page_size"
    echo "schema=$schema"
    # The rows gbak wrote of each stored table (USER_SESSION, the connections of the moment, aside).
    awk -F'\t' -v exclude="$figures_exclude" 'FILENAME == ARGV[1] { if ($1 == "C") stored[$2] = 1; next }
      ($1 in stored) && !index(exclude, " " $1 " ") { print "table." $1 "=" $2 }' "$cols" "$counted"
  } >"$manifest.partial-$$" || bk_fail "не удалось записать опись копии в папку $folder (нет места?)"
  chmod 0640 "$manifest.partial-$$" 2>/dev/null || true
  # The copy first, its manifest last: a copy without a manifest is one that did not end.
  mv -- "$work" "$file" && mv -- "$manifest.partial-$$" "$manifest" \
    || { rm -f -- "$file"; bk_fail "не удалось дать копии её имя в папке $folder"; }
  state_set "$folder" "last_backup=$name" "last_backup_time=$created" \
    || echo "kalmora-db: состояние папки $folder не записано" >&2
  echo "Копия сделана: $file ($(numfmt --to=iec "$size" 2>/dev/null || echo "$size байт")), опись $manifest."
  progress_at 1 1
  bk_made=$file
}

# Puts the snapshot's figures of the copy made by this run into its manifest: the table lines
# with rows and checksums (checksums=snapshot). False when the snapshot failed.
merge_snapshot_figures() {
  local manifest=$1 changed lines tmp
  finish_snapshot || return 1
  changed=$(mktemp); lines=$(mktemp); tmp="$manifest.tmp-$$"
  bk_remove+=("$changed" "$lines" "$tmp")
  # A file to start with: awk takes an empty first file for none.
  { echo "-"; changed_tables "$bk_snap_out.before" "$bk_snap_after"; } >"$changed"
  if [ "$(manifest_get "$manifest" kind)" = logical ]; then
    figure_lines "$bk_snap_out.figures" "$changed" "$bk_snap_counted" >"$lines"
  else
    figure_lines "$bk_snap_out.figures" "$changed" >"$lines"
  fi
  { grep -v -e '^table\.' -e '^checksums=' -e '^tables=' "$manifest"; echo "checksums=snapshot"
    echo "tables=$(wc -l <"$lines")"; cat "$lines"; } >"$tmp" || return 1
  chmod --reference="$manifest" "$tmp" 2>/dev/null || true
  mv -f -- "$tmp" "$manifest" || return 1
  local written
  written=$(grep -v -E '^table\.[^=]+=[0-9]+ -?[0-9]+$' "$lines" | sed 's/^table\.//; s/=.*$//' | paste -sd, - || true)
  if [ -n "$written" ]; then
    echo "Таблицы, в которые писали, пока копия начиналась (их контрольные суммы не сверяются): $written."
  fi
}

# ---- restore ------------------------------------------------------------------------------------

# Restores the copy $1 (logical or physical) into the database $2 of the kind this run's database
# is ($remote, $path): gbak or nbackup writes it. Progress over the tables of the manifest.
restore_copy_into() {
  local copy=$1 target=$2 target_path=$3 manifest kind tables done_tables=0 line rc="" gfd
  local files=()
  manifest=$(manifest_of "$copy")
  kind=physical
  case $copy in *.fbk) kind=logical ;; esac
  [ -e "$manifest" ] && kind=$(manifest_get "$manifest" kind)
  tables=$(manifest_get "$manifest" tables)
  : >"$log"
  if [ "$kind" = logical ]; then
    exec {gfd}< <(stdbuf -oL "$GBAK" -c -v "$copy" "$target" </dev/null 2>&1; echo "exit=$?")
    bk_children+=($!)
    local logfd
    exec {logfd}>>"$log"
    while IFS= read -r -u "$gfd" line; do
      case $line in exit=*) rc=${line#exit=}; continue ;; esac
      printf '%s\n' "$line" >&"$logfd"
      case $line in
        *"restoring data for table"*) done_tables=$((done_tables + 1)); progress_at "$done_tables" "$(( ${tables:-50} + 1 ))" ;;
      esac
    done
    exec {gfd}<&- {logfd}>&-
    bk_children=()
    [ "$rc" = 0 ]
  else
    mapfile -t files < <(physical_chain "$copy")
    [ ${#files[@]} -gt 0 ] || return 1
    "$NBACKUP" -R "$target_path" "${files[@]}" </dev/null >"$log" 2>&1
  fi
}

# Gives a database file made here by nbackup to the local server: its user owns it.
hand_to_server() {
  local file=$1 owner
  owner=$(stat -c %U:%G /var/lib/firebird/3.0/system/security3.fdb 2>/dev/null || echo firebird:firebird)
  chmod 0660 "$file" || return 1
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$file" || return 1
  fi
}

cmd_restore() {
  local copy=$1 manifest kind work_db work_path folder
  [ -e "$copy" ] || bk_fail "файла копии $copy нет"
  copy=$(cd -- "$(dirname -- "$copy")" && pwd)/$(basename -- "$copy")
  case $copy in *.manifest) copy=$(copy_of_manifest "$copy") ;; esac
  manifest=$(manifest_of "$copy")
  kind=""
  if [ -e "$manifest" ]; then
    kind=$(manifest_get "$manifest" kind)
  else
    case $copy in
      *.fbk) echo "Описи копии нет: целостность файла $copy не проверена, его прочтёт gbak." ;;
      *) bk_fail "описи $manifest нет: без неё не узнать, на каких копиях построена физическая копия" ;;
    esac
    kind=logical
  fi
  # Every file of the copy is whole before anything is made.
  [ -e "$manifest" ] && check_copy_files "$copy" "$kind"

  # The name must be free; a database there is never touched.
  case $(database_state "$db" 2>"$log") in
    absent) ;;
    incomplete) incomplete_message "$db"; exit 1 ;;
    complete|foreign) exists_message "$db"; exit 1 ;;
    *) tool_failed "не удалось проверить, есть ли база $db" "$log" ;;
  esac
  remove_abandoned_work "$path"

  local suffix=".partial-$$-$(od -An -N4 -tx4 /dev/urandom | tr -d ' \n')"
  work_db=$db$suffix
  work_path=$path$suffix
  if [ $remote -eq 1 ] && { [ $local_view -eq 0 ] || [ ! -w "$(dirname -- "$path")" ]; }; then
    [ "$kind" = logical ] || bk_fail "физическую копию в базу $db восстанавливает kalmora-db на машине её сервера (папка $(dirname -- "$path") отсюда недоступна)"
    # A server whose folder is not reachable from here: gbak builds the database under its own
    # name, refusing an existing one, and keeps it shut until the restore has ended.
    echo "Папка базы $db на сервере недоступна с этой машины: база восстанавливается сразу под своим именем."
    restore_copy_into "$copy" "$db" "" || tool_failed "копия $copy не восстановлена в базу $db" "$log"
    echo "База $db восстановлена из копии $copy."
    return 0
  fi

  echo "Восстановление копии $copy в базу $db"
  bk_work_db=$work_path
  if ! restore_copy_into "$copy" "$work_db" "$work_path"; then
    tool_failed "копия $copy не восстановлена в базу $db (база не создана)" "$log"
  fi
  if [ "$kind" = physical ] && [ $remote -eq 1 ]; then
    hand_to_server "$work_path" 2>"$log" || tool_failed "файл базы $work_path не удалось передать пользователю сервера" "$log"
  fi
  case $(path=$work_path; database_state "$work_db" 2>"$log") in
    complete) ;;
    incomplete) bk_fail "в копии $copy база, создание которой не закончилось; она не восстановлена" ;;
    *) tool_failed "восстановленная база не открывается" "$log" ;;
  esac
  # The complete database takes its name: link() never replaces one that appeared meanwhile.
  if ! ln -- "$work_path" "$path" 2>"$log"; then
    if [ -e "$path" ]; then exists_message "$db"; bk_cleanup; exit 1; fi
    tool_failed "не удалось дать базе имя $db" "$log"
  fi
  rm -f -- "$work_path"
  bk_work_db=""
  echo "База $db восстановлена из копии $copy."
}

# ---- verify -------------------------------------------------------------------------------------

cmd_verify() {
  local copy=$1 manifest folder kind scratch scratch_db cols figs got rc mismatches=0 compared=0 skipped=0 rows=0
  local line name want have
  [ -e "$copy" ] || bk_fail "файла копии $copy нет"
  copy=$(cd -- "$(dirname -- "$copy")" && pwd)/$(basename -- "$copy")
  case $copy in *.manifest) copy=$(copy_of_manifest "$copy") ;; esac
  manifest=$(manifest_of "$copy")
  folder=$(dirname -- "$copy")
  [ -e "$manifest" ] || bk_fail "описи $manifest нет: проверить копию не с чем"
  [ "$(manifest_get "$manifest" format)" = "kalmora-backup 1" ] || bk_fail "$manifest — не опись резервной копии kalmora-db"
  kind=$(manifest_get "$manifest" kind)
  [ -w "$folder" ] && bk_state_folder=$folder
  echo "Проверка копии $copy"
  progress_at 0 1

  # Whole files first: a cut or changed file is refused before anything is restored.
  check_copy_files "$copy" "$kind"

  # A scratch database of this process, on the embedded engine with locks of its own.
  scratch=$(mktemp -d "${KALMORA_BACKUP_SCRATCH:-${TMPDIR:-/tmp}}/kalmora-verify.XXXXXX") \
    || bk_fail "не удалось создать рабочую папку для проверки в ${KALMORA_BACKUP_SCRATCH:-${TMPDIR:-/tmp}}"
  bk_remove_dirs+=("$scratch")
  mkdir -p "$scratch/lock"
  scratch_db=$scratch/verify.fdb
  (
    trap bk_on_signal INT TERM HUP
    export FIREBIRD_LOCK=$scratch/lock ISC_USER=SYSDBA
    unset ISC_PASSWORD
    local_progress_base=$progress_base local_progress_span=$progress_span
    progress_phase "$local_progress_base" $(( local_progress_span * 7 / 10 ))
    if ! restore_copy_into "$copy" "$scratch_db" "$scratch_db"; then
      why=$(explain_failure "$log")
      echo "kalmora-db: копия $copy не восстанавливается: $why" >&2
      tool_words "$log" >&2
      exit 3
    fi
    progress_phase "$local_progress_base" "$local_progress_span"
    progress_at 7 10
    read_columns "$scratch_db" "$scratch/columns" || { cat "$log" >&2; exit 4; }
    figures_sql "$scratch/columns" >"$scratch/figures.sql"
    figures_of "$scratch_db" "$scratch/figures.sql" "$scratch/figures" || { cat "$log" >&2; exit 4; }
    progress_at 9 10
    "$GFIX" -v -full -n "$scratch_db" </dev/null >"$scratch/validation" 2>&1 || echo "exit=$?" >>"$scratch/validation"
    exit 0
  ) || {
    rc=$?
    case $rc in
      3) bk_fail "копия $(basename -- "$copy") не восстанавливается (проверка не пройдена)" ;;
      *) bk_fail "не удалось проверить копию $(basename -- "$copy")" ;;
    esac
  }

  # The figures taken in this run's snapshot go into the manifest first.
  if [ -n "${bk_snap_copy:-}" ] && [ "$bk_snap_copy" = "$copy" ]; then
    bk_snap_copy=""
    merge_snapshot_figures "$manifest" \
      || { cat "$bk_snap_out.log" "$bk_snap_out" >"$log" 2>/dev/null; tool_failed "не удалось подсчитать строки таблиц базы $db" "$log"; }
  fi
  # Every table of the manifest: its rows, and its checksum where the manifest has one.
  local want_rows want_sum have_rows have_sum checksummed=0
  while IFS= read -r line; do
    name=${line%%=*}; name=${name#table.}
    want=${line#*=}
    if [ "$want" = changed ]; then
      skipped=$((skipped + 1)); continue
    fi
    want_rows=${want%% *}; want_sum=""
    [ "$want" = "$want_rows" ] || want_sum=${want#* }
    have=$(awk -F'\t' -v t="$name" '$2 == t { print $3 " " $4; exit }' "$scratch/figures")
    have_rows=${have%% *}; have_sum=${have#* }
    compared=$((compared + 1))
    if [ -z "$have" ]; then
      echo "  таблицы $name в восстановленной базе нет" >&2
      mismatches=$((mismatches + 1))
    elif [ "$have_rows" != "$want_rows" ]; then
      echo "  таблица $name: строк по описи $want_rows, в копии $have_rows" >&2
      mismatches=$((mismatches + 1))
    elif [ -n "$want_sum" ] && [ "$have_sum" != "$want_sum" ]; then
      echo "  таблица $name: контрольная сумма строк по описи $want_sum, в копии $have_sum" >&2
      mismatches=$((mismatches + 1))
    else
      rows=$((rows + want_rows))
      [ -z "$want_sum" ] || checksummed=$((checksummed + 1))
    fi
  done < <(grep '^table\.' "$manifest")
  if [ "$(schema_fingerprint "$scratch/columns")" != "$(manifest_get "$manifest" schema)" ]; then
    echo "  схема восстановленной базы не та, что в описи" >&2
    mismatches=$((mismatches + 1))
  fi
  local validation_errors=""
  if grep -q -i -e "error" -e "exit=" -e "corrupt" "$scratch/validation"; then
    validation_errors=$(grep -v -e '^[[:space:]]*$' "$scratch/validation" | head -n 12 || true)
  fi
  if [ "$mismatches" -gt 0 ]; then
    manifest_set "$manifest" verify_failed "$(now_iso) строки не совпали с описью" 2>/dev/null || true
    bk_fail "копия $(basename -- "$copy") не совпадает с описью: расхождений $mismatches (проверка не пройдена)"
  fi
  if [ -n "$validation_errors" ]; then
    printf '%s\n' "$validation_errors" | sed 's/^/  /' >&2
    manifest_set "$manifest" verify_failed "$(now_iso) проверка ядра нашла ошибки" 2>/dev/null || true
    bk_fail "проверка ядра (gfix -v -full) нашла ошибки в восстановленной копии $(basename -- "$copy")"
  fi
  rm -rf -- "$scratch"

  local verified_at
  verified_at=$(now_iso)
  if manifest_set "$manifest" verified "$verified_at" 2>/dev/null; then
    [ -z "$(manifest_get "$manifest" verify_failed)" ] || manifest_set "$manifest" verify_failed "" 2>/dev/null || true
    local created last last_time
    created=$(manifest_get "$manifest" created)
    last_time=$(manifest_get "$folder/$state_name" last_verified_time)
    if [ -z "$last_time" ] || [ "$(epoch_of "$created")" -ge "$(epoch_of "$last_time")" ]; then
      state_set "$folder" "last_verified=$(basename -- "$copy")" "last_verified_time=$created" \
        "last_verified_at=$verified_at" || echo "kalmora-db: состояние папки $folder не записано" >&2
    fi
  else
    echo "Отметку о проверке в опись $manifest записать нельзя (папка только для чтения)."
  fi
  progress_at 1 1
  if [ "$compared" -gt 0 ]; then
    echo "Копия $(basename -- "$copy") проверена: восстановлена, число строк $compared таблиц совпадает с описью (строк $rows), контрольные суммы строк — у $checksummed из них; проверка ядра ошибок не нашла."
  else
    echo "Копия $(basename -- "$copy") проверена: восстановлена, схема та, что в описи, проверка ядра ошибок не нашла."
  fi
  if [ "$skipped" -gt 0 ]; then
    echo "Таблиц, в которые писали, пока копия начиналась (их строки не сверены): $skipped."
  fi
  if [ -z "$(manifest_get "$manifest" checksums)" ]; then
    echo "Контрольных сумм строк в описи нет: копия сделана без --verify$([ "$kind" = physical ] && echo ", число строк при ней не считалось")."
  fi
}

# ---- retention ----------------------------------------------------------------------------------

# Removes the copies of this database in the folder that the rule no longer keeps, never one
# that is not older than the newest verified copy, nor one that a kept copy builds on:
#   level 0 (logical or physical): kept for KEEP_DAYS days; the first verified one of each month
#     for KEEP_MONTHS months;
#   level 1: kept for KEEP_DAYS days;   level 2 and above: kept for KEEP_HOURS hours.
prune_folder() {
  local folder=$1 keep_hours=$2 keep_days=$3 keep_months=$4 m now newest=0 e level
  local -A created_of level_of guid_of base_of keep first_of_month verified_of
  now=$(date +%s)
  local manifests=()
  for m in "$folder"/*.manifest; do
    [ -e "$m" ] || continue
    [ "$(manifest_get "$m" format)" = "kalmora-backup 1" ] || continue
    [ "$(manifest_get "$m" database)" = "$db" ] || continue
    manifests+=("$m")
    e=$(epoch_of "$(manifest_get "$m" created)")
    created_of[$m]=$e
    level_of[$m]=$(manifest_get "$m" level)
    guid_of[$m]=$(manifest_get "$m" guid)
    base_of[$m]=$(manifest_get "$m" based_on)
    verified_of[$m]=$(manifest_get "$m" verified)
    if [ -n "${verified_of[$m]}" ] && [ "$e" -gt "$newest" ]; then newest=$e; fi
  done
  [ "$newest" -gt 0 ] || { echo "Проверенных копий в папке нет: ничего не удаляется."; return 0; }
  # The first verified copy of level 0 in each month.
  local month
  while IFS=$'\t' read -r _ m; do
    [ -n "$m" ] || continue
    [ "${level_of[$m]:-0}" = 0 ] && [ -n "${verified_of[$m]}" ] || continue
    month=$(date -d "@${created_of[$m]}" +%Y-%m)
    [ -n "${first_of_month[$month]:-}" ] || first_of_month[$month]=$m
  done < <(for m in "${manifests[@]}"; do printf '%s\t%s\n' "${created_of[$m]}" "$m"; done | sort -n)
  local this_month months_old
  this_month=$(( $(date +%Y) * 12 + 10#$(date +%m) ))
  for m in "${manifests[@]}"; do
    e=${created_of[$m]}
    level=${level_of[$m]:-0}
    if [ "$e" -ge "$newest" ]; then keep[$m]=1; continue; fi
    case $level in
      0)
        [ $((now - e)) -le $((keep_days * 86400)) ] && keep[$m]=1
        month=$(date -d "@$e" +%Y-%m)
        months_old=$(( this_month - ( $(date -d "@$e" +%Y) * 12 + 10#$(date -d "@$e" +%m) ) ))
        if [ "${first_of_month[$month]:-}" = "$m" ] && [ "$months_old" -lt "$keep_months" ]; then keep[$m]=1; fi ;;
      1) [ $((now - e)) -le $((keep_days * 86400)) ] && keep[$m]=1 ;;
      *) [ $((now - e)) -le $((keep_hours * 3600)) ] && keep[$m]=1 ;;
    esac
  done
  # A kept copy keeps the copies it builds on.
  local changed=1 b
  while [ $changed -eq 1 ]; do
    changed=0
    for m in "${!keep[@]}"; do
      [ -n "${base_of[$m]}" ] || continue
      for b in "${manifests[@]}"; do
        if [ "${guid_of[$b]}" = "${base_of[$m]}" ] && [ -z "${keep[$b]:-}" ]; then keep[$b]=1; changed=1; fi
      done
    done
  done
  local removed=0 copy
  for m in "${manifests[@]}"; do
    [ -n "${keep[$m]:-}" ] && continue
    copy=$(copy_of_manifest "$m")
    if rm -f -- "$copy" && rm -f -- "$m"; then
      echo "Удалена старая копия $(basename -- "$copy")"
      removed=$((removed + 1))
    fi
  done
  # Files of runs that were stopped.
  local f pid rest
  for f in "$folder"/*.partial-*; do
    [ -e "$f" ] || continue
    rest=${f##*.partial-}; pid=${rest%%[!0-9]*}
    [ -n "$pid" ] && [ "$pid" != $$ ] || continue
    if ! kill -0 "$pid" 2>/dev/null && [ ! -d "/proc/$pid" ]; then rm -f -- "$f"; fi
  done
  echo "Правило хранения: удалено копий $removed, осталось $(( ${#manifests[@]} - removed ))."
}

# ---- scheduled ----------------------------------------------------------------------------------

# The next run of the timer, when the tool runs under it.
timer_next() {
  [ -n "${INVOCATION_ID:-}" ] || return 0
  local next
  next=$(systemctl show -P NextElapseUSecRealtime kalmora-backup.timer 2>/dev/null || true)
  [ -n "$next" ] && [ "$next" != "n/a" ] || return 0
  date -d "$next" +%Y-%m-%dT%H:%M:%S%:z 2>/dev/null || true
}

cmd_scheduled() {
  local folder=$1 kind=$2 keep_hours=$3 keep_days=$4 keep_months=$5 max_age=$6 level=""
  check_folder "$folder"
  folder=$(cd -- "$folder" && pwd)
  lock_folder "$folder"
  state_set "$folder" "max_age_hours=$max_age" "last_run=$(now_iso)" || echo "kalmora-db: состояние папки $folder не записано" >&2
  [ "$kind" = physical ] && level=auto
  local status=0
  bk_state_folder=$folder
  # The copy and its check in a process of their own: a failure of either is recorded (by it) and
  # the next run is still written down.
  ( trap bk_on_signal INT TERM HUP
    make_backup "$folder" "$level" 1
    cmd_verify "$bk_made" ) || status=$?
  if [ $status -eq 0 ]; then
    prune_folder "$folder" "$keep_hours" "$keep_days" "$keep_months"
    state_set "$folder" "last_failure_time=" "last_failure=" 2>/dev/null || true
  fi
  local next
  next=$(timer_next)
  state_set "$folder" "next=$next" 2>/dev/null || true
  return $status
}
