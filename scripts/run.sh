#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the embedded demo database.
# Arguments are passed to the program (the database alias, "H", "/silent", "/a").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${KALMORA_BUILD_DIR:-$top/build}
exec "$build/bin/kalmora" "$@"
