#!/usr/bin/env bash
# Makes the pictures of the user's guide anew (resources/help/images/PAGE.png): the guide's test
# opens every module window of the program on the test database, on a virtual display, and takes
# each one's picture. Run after a change to a window; the pictures are committed with the guide.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KALMORA_BUILD_DIR:-$top/build}
"$top/scripts/start-firebird.sh" >/dev/null
mkdir -p "$top/resources/help/images"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# The guide's test also checks that every picture is among the program's resources: before the
# build has taken new pictures in, it says so, and the pictures are made all the same.
KALMORA_HELP_PICTURES="$top/resources/help/images" KALMORA_SCREENSHOT_DIR="$shots" \
  ctest --test-dir "$build" -R '^(testdb_setup|test_help|test_backup_window|testdb_cleanup)$' --output-on-failure \
  || echo "some checks failed: build again to take the new pictures in, then run the tests"
# The backup window's own test leaves its picture after a copy.
cp "$shots/backups-window.png" "$top/resources/help/images/backups.png"
echo "pictures: $top/resources/help/images"
