#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the embedded demo database
# (created in the user's data folder on first start).
# Arguments are passed to the program (the database alias, "H", "/silent", "/a").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${KALMORA_BUILD_DIR:-$top/build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to show the program on. To run it on a virtual one:" >&2
  echo "    xvfb-run -a -s '-screen 0 1600x1000x24' $build/bin/kalmora $*" >&2
  exit 1
fi
cd "$top"
exec "$build/bin/kalmora" "$@"
