#!/usr/bin/env bash
# Makes the administrator's key pair for signing update descriptors (Ed25519, with OpenSSL):
#   FOLDER/NAME.key  the private key (mode 0600): it signs with make-descriptor.sh; keep it
#                    off the update site, out of any repository, best on a machine of its own
#   FOLDER/NAME.pub  the public key: install it on every computer of the program, in
#                    /etc/kalmora/update-keys/ (or build it into the package, see
#                    packaging/update-keys/README)
#   make-update-key.sh [--passphrase] FOLDER [NAME]
# NAME is "kalmora-update" unless given. With --passphrase the private key is encrypted
# (AES-256) with a passphrase that OpenSSL asks for, and asks again whenever it signs.
# Existing files are never overwritten.
set -euo pipefail
usage() { echo "usage: make-update-key.sh [--passphrase] FOLDER [NAME]" >&2; exit 2; }
die() { echo "make-update-key: $*" >&2; exit 1; }

cipher=()
if [ "${1:-}" = --passphrase ]; then
  cipher=(-aes-256-cbc)
  shift
fi
[ $# -ge 1 ] && [ $# -le 2 ] || usage
folder=$1 name=${2:-kalmora-update}
[[ $name =~ ^[A-Za-z0-9._-]+$ ]] || die "the name may have letters, digits, \".\", \"_\" and \"-\" only: $name"
command -v openssl >/dev/null || die "openssl is not installed (apt-get install openssl)"
mkdir -p "$folder"
private=$folder/$name.key public=$folder/$name.pub
for f in "$private" "$public"; do
  [ ! -e "$f" ] || die "$f exists already: nothing is overwritten"
done

umask 077
openssl genpkey -algorithm ed25519 "${cipher[@]}" -out "$private"
openssl pkey -in "$private" -pubout -out "$public" || { rm -f "$private" "$public"; die "the public key was not written"; }
chmod 0644 "$public"
echo "private key: $private"
echo "public key:  $public"
