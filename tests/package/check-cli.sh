#!/usr/bin/env bash
# The program's informational switches: "--help" and "--version" answer in Russian on standard
# output and exit at once, with no display and no database.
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

echo "--help and --version answered"
