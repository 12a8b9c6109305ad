#!/usr/bin/env bash
# Writes the update descriptor (version.xml) for a Debian package of the program, beside the
# package: the package's version, its file name and its SHA-256 digest. Put both files into the
# folder of the update site.
#   make-descriptor.sh PACKAGE.deb
set -euo pipefail
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: make-descriptor.sh PACKAGE.deb" >&2; exit 2; }
deb=$1
version=$(dpkg-deb -f "$deb" Version)
version=${version%%-*}                 # the program's four-part version, without a Debian revision
name=$(basename "$deb")
digest=$(sha256sum "$deb" | cut -d' ' -f1)
out=$(dirname "$deb")/version.xml
cat >"$out" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<kalmora>
  <version>$version</version>
  <setup>$name</setup>
  <sha256>$digest</sha256>
</kalmora>
XML
echo "$out"
