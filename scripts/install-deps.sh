#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need.
# Only what is missing is installed; apt-get update runs first when something is.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git lld
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-multimedia-dev qt6-translations-l10n
  firebird3.0-server firebird3.0-utils firebird-dev
  libqrencode-dev libzip-dev libldap2-dev libsasl2-dev libssl-dev
  slapd ldap-utils openssl ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  python3
  xvfb xauth zbar-tools poppler-utils zip
  lintian x11-utils desktop-file-utils
  fonts-liberation fonts-dejavu-core
  libreoffice-writer-nogui libreoffice-calc-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
