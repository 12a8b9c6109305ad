#!/usr/bin/env bash
# check-queries.sh FILE [FILE...] DATABASE — see check-queries.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
db=${!#}
files=("${@:1:$#-1}")
exec python3 "$here/check-queries.py" "${files[@]}" --db "$db"
