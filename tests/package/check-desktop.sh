#!/usr/bin/env bash
# The program of the build in a desktop session on a virtual display (desktop-session.sh): two
# copies on the embedded demo database of a fresh home folder, as this user.
#   check-desktop.sh PROGRAM
# KALMORA_DESKTOP_SHOT=FILE.png keeps a picture of the screen with both main windows.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "skipped: $*"; exit 77; }
for tool in xvfb-run xwininfo xprop; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
work=$(mktemp -d /tmp/kalmora-desktop.XXXXXX)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1600x1000x24" "$here/desktop-session.sh" "$program" "$work/home" "${KALMORA_DESKTOP_SHOT:-}"
echo "two copies on one demo database, each title once"
