#!/usr/bin/env bash
# The program in a desktop session (DISPLAY set), started twice on the embedded demo database of
# a fresh home folder, as a user starts it from the menu (nothing of the build or the sources in
# its environment):
#  - the first copy creates the demo database (the first start) and shows its main window, with
#    the module window "Студенты" reopened, maximised, from the settings of a last session;
#  - a second copy opens the same database while the first one works and shows its main window.
# Each main window's title, as the window system shows it, names the program once: "Velmont
# Kalmora (kalmora): SYSDBA …" with the module window's caption after it. An error box on the
# way fails at once. SIGTERM ends both as their "Выход" does, each with status 0.
#   desktop-session.sh PROGRAM HOME [SHOT.png]
# SHOT keeps a picture of the screen with both main windows (when ImageMagick's import is there).
set -u
program=$1 home=$2 shot=${3:-}
fail() { echo "desktop-session: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

mkdir -p "$home/.config/Ferrand"
# [Окна] Студенты=true, in the INI form of the settings (keys in %U escapes).
printf '[%%U041E%%U043A%%U043D%%U0430]\n%%U0421%%U0442%%U0443%%U0434%%U0435%%U043D%%U0442%%U044B=true\n' \
  >"$home/.config/Ferrand/kalmora.ini"

pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
}
trap stop_all EXIT

start_copy() {  # N: starts copy N, its output in $home/kalmora-N.log
  env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 \
    "$program" >"$home/kalmora-$1.log" 2>&1 &
  pids+=($!)
}

# "ID TITLE" of every window of the program's main window kind ("Velmont Kalmora (…): …").
main_windows() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "\(Velmont Kalmora ([^)]*): .*\)": (.*$/\1 \2/p'
}

window_pid() {
  xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/^_NET_WM_PID(CARDINAL) = //p'
}

show_state() {
  xwininfo -root -tree 2>/dev/null | grep '"' >&2
  for log in "$home"/kalmora-*.log; do echo "--- $log" >&2; cat "$log" >&2; done
  [ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot"
}

# Waits for the main window of process PID with the module window in its title; prints the title.
wait_main_window() {  # PID SECONDS
  local pid=$1 tries=$(($2 * 4))
  for _ in $(seq 1 "$tries"); do
    while read -r id title; do
      [ -n "$id" ] || continue
      if [ "$(window_pid "$id")" = "$pid" ] && [[ $title == *"[Студенты]" ]]; then
        echo "$title"
        return 0
      fi
    done < <(main_windows)
    if grep -qE '"(Ошибка|Предупреждение)"' <<<"$(xwininfo -root -tree 2>/dev/null)"; then
      echo "an error box came up" >&2
      return 1
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; return 1; }
    sleep 0.25
  done
  echo "no main window with the module window came up" >&2
  return 1
}

# The title as the window system shows it: the program's name once, then the user and the role
# the server granted, then the maximised module window.
check_title() {
  local title=$1
  [[ $title =~ ^Velmont\ Kalmora\ \(kalmora\):\ SYSDBA\ (в\ роли\ [A-Z_0-9]+|без\ роли)\ -\ \[Студенты\]$ ]] \
    || fail "main window title \"$title\""
}

start_copy 1
first=$(wait_main_window "${pids[0]}" 300) || { show_state; fail "the first copy showed no main window"; }
check_title "$first"
[ -s "$home/.local/share/Ferrand/kalmora/kalmora.fdb" ] || fail "no demo database in the fresh home"
echo "first copy: \"$first\""

start_copy 2
second=$(wait_main_window "${pids[1]}" 120) || { show_state; fail "the second copy showed no main window"; }
check_title "$second"
echo "second copy: \"$second\""
# The first copy still works on the database with the second one there.
kill -0 "${pids[0]}" 2>/dev/null || fail "the first copy ended"

# The program used its own settings of the embedded engine (it says so when it could not).
if grep -h "embedded engine" "$home"/kalmora-*.log >&2; then fail "the embedded engine kept the system's settings"; fi

if [ -n "$shot" ] && command -v import >/dev/null; then
  # Both windows are mapped; let them finish painting before the picture.
  sleep 2
  import -window root "$shot"
fi

# SIGTERM ends each copy as its "Выход" does.
status=0
for pid in "${pids[@]}"; do
  kill -TERM "$pid"
  if ! timeout 60 tail --pid="$pid" -f /dev/null; then
    echo "copy $pid did not end on SIGTERM" >&2
    status=1
    continue
  fi
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || { echo "copy $pid ended with status $code" >&2; status=1; }
done
pids=()
exit $status
