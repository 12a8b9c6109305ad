#!/usr/bin/env bash
# The program's informational switches: "--help" and "--version" answer in Russian on standard
# output and exit at once, with no display and no database. Without a display the program says
# how to start it (a desktop session or xvfb-run) on the error output and ends with status 2,
# instead of the GUI's abort.
#   check-cli.sh PROGRAM VERSION
set -euo pipefail
program=$1 version=$2
fail() { echo "check-cli: $*" >&2; exit 1; }

help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= HOME=/nonexistent "$program" --help) \
  || fail "--help ended with status $?"
for text in "Использование: kalmora" "ПСЕВДОНИМ" "/silent" "/a " "  H " "--version" "ISC_USER" "aliases.ini"; do
  grep -qF -- "$text" <<<"$help" || fail "--help does not mention \"$text\""
done

out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME=/nonexistent "$program" --version) || fail "--version ended with status $?"
first=$(head -n1 <<<"$out")
[[ $first =~ ^Версия:\ Velmont\ Kalmora\ ${version//./\\.}\.[0-9]+$ ]] || fail "--version says \"$first\""

# No display, no platform: the hint, whatever the argument.
for args in "" "college" "/silent"; do
  status=0
  # shellcheck disable=SC2086
  hint=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=/nonexistent "$program" $args 2>&1 >/dev/null) \
    || status=$?
  [ "$status" -eq 2 ] || fail "without a display (arguments \"$args\") the program ended with status $status: $hint"
  for text in "нет экрана" "сеансе рабочего стола" "xvfb-run -a -s '-screen 0 1600x1000x24' $program"; do
    grep -qF -- "$text" <<<"$hint" || fail "the hint without a display does not say \"$text\": $hint"
  done
done

echo "--help and --version answered, the missing display told"
