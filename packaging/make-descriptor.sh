#!/usr/bin/env bash
# Writes the update descriptor (version.xml) for a Debian package of the program, beside the
# package: the package's version, its file name, its SHA-256 digest and the Ed25519 signature
# of these three made with the administrator's private key (make-update-key.sh makes one; the
# program checks the signature against the public keys installed with it). Put both files into
# the folder of the update site.
#   make-descriptor.sh [--key PRIVATE_KEY] [--passin SOURCE] PACKAGE.deb
#   make-descriptor.sh --unsigned PACKAGE.deb
# The key may be given as KALMORA_UPDATE_KEY=PRIVATE_KEY instead. An encrypted key asks for its
# passphrase, or takes it from --passin (OpenSSL's form: env:VARIABLE, file:PATH, fd:N).
# --unsigned writes a descriptor without a signature, which the program takes only from an
# address named in the setting [Update] AllowUnsignedFrom (docs/updates.md).
set -euo pipefail
usage() {
  echo "usage: make-descriptor.sh [--key PRIVATE_KEY] [--passin SOURCE] PACKAGE.deb" >&2
  echo "       make-descriptor.sh --unsigned PACKAGE.deb" >&2
  exit 2
}
die() { echo "make-descriptor: $*" >&2; exit 1; }

key=${KALMORA_UPDATE_KEY:-} passin=() unsigned=0
while [ $# -gt 1 ]; do
  case $1 in
    --key) key=$2; shift 2 ;;
    --key=*) key=${1#--key=}; shift ;;
    --passin) passin=(-passin "$2"); shift 2 ;;
    --passin=*) passin=(-passin "${1#--passin=}"); shift ;;
    --unsigned) unsigned=1; shift ;;
    *) usage ;;
  esac
done
[ $# -eq 1 ] && [ -f "$1" ] || usage
deb=$1
if [ $unsigned -eq 0 ]; then
  [ -n "$key" ] || die "no signing key: give --key PRIVATE_KEY or KALMORA_UPDATE_KEY (or --unsigned for a descriptor without a signature)"
  [ -f "$key" ] && [ -r "$key" ] || die "cannot read the key $key"
  command -v openssl >/dev/null || die "openssl is not installed (apt-get install openssl)"
fi

version=$(dpkg-deb -f "$deb" Version)
version=${version#*:}                  # no epoch
version=${version%%-*}                 # the program's four-part version, without a Debian revision
name=$(basename "$deb")
digest=$(sha256sum "$deb" | cut -d' ' -f1)
# The values go into XML and into the signed text as they are.
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || die "the package's version \"$version\" is not major.minor.release.build"
[[ $name =~ ^[A-Za-z0-9._+~-]+$ ]] || die "the package's file name \"$name\" has characters an update cannot name"

folder=$(dirname "$deb")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signature=
if [ $unsigned -eq 0 ]; then
  # The signed text: the program builds the same bytes from the descriptor it reads
  # (services/UpdateSignature.h).
  printf 'kalmora update descriptor 1\nversion=%s\nsetup=%s\nsha256=%s\n' "$version" "$name" "$digest" >"$work/signed"
  openssl pkeyutl -sign -rawin -inkey "$key" "${passin[@]}" -in "$work/signed" -out "$work/signature" \
    || die "signing with $key failed"
  # An Ed25519 signature has 64 bytes; another kind of key makes another size.
  [ "$(stat -c %s "$work/signature")" -eq 64 ] || die "$key is not an Ed25519 private key"
  signature=$(base64 -w0 "$work/signature")
fi

out=$(mktemp "$folder/.version.xml.XXXXXX")
trap 'rm -rf "$work" "$out"' EXIT
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<kalmora>'
  echo "  <version>$version</version>"
  echo "  <setup>$name</setup>"
  echo "  <sha256>$digest</sha256>"
  [ -z "$signature" ] || echo "  <signature>$signature</signature>"
  echo '</kalmora>'
} >"$out"
chmod 0644 "$out"
mv "$out" "$folder/version.xml"
echo "$folder/version.xml"
