#!/usr/bin/env bash
# Starts the local directory server of the tests (slapd on loopback) unless it already listens
# on its ports. The server keeps one suffix, dc=kalmora,dc=test, with both kinds of account
# schema (RFC 2307 and the domain-style user and group objects); each test run adds its own
# subtree under it and removes it afterwards (tests/support/testldap.sh).
#   start-slapd.sh [PORT]        default 3890, or KALMORA_SLAPD_PORT
# It speaks TLS: StartTLS on ldap://127.0.0.1:PORT and TLS from the start on
# ldaps://127.0.0.1:LDAPS_PORT (KALMORA_SLAPD_LDAPS_PORT, default PORT + 2470: 6360). Its
# certificate (for 127.0.0.1 and localhost) is signed by a certificate authority made for this
# server alone, in DIR/tls (KALMORA_SLAPD_DIR, default /tmp/kalmora-slapd): ca.crt is what a
# client trusts, and other-ca.crt a second authority that signed nothing (an untrusted one). The
# authority's key is thrown away once the server's certificate is signed.
# The user who starts it administers it over the local socket (SASL EXTERNAL), with no password.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-${KALMORA_SLAPD_PORT:-3890}}
ldaps_port=${KALMORA_SLAPD_LDAPS_PORT:-$((port + 2470))}
dir=${KALMORA_SLAPD_DIR:-/tmp/kalmora-slapd}
suffix="dc=kalmora,dc=test"
tls="$dir/tls"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The server of this script, with its certificates, on both ports.
ready() { [ -s "$tls/ca.crt" ] && [ -s "$tls/other-ca.crt" ] && listening "$port" && listening "$ldaps_port"; }
# Stops the server whose process the pid file names, if it is a slapd.
stop_server() {
  [ -f "$dir/slapd.pid" ] || return 0
  local old
  old=$(cat "$dir/slapd.pid" 2>/dev/null || true)
  if [ -n "$old" ] && [ "$(cat /proc/"$old"/comm 2>/dev/null)" = slapd ]; then
    kill "$old" 2>/dev/null || true
    for _ in $(seq 1 50); do [ -d /proc/"$old" ] || break; sleep 0.1; done
  fi
}

if ready; then exit 0; fi
command -v slapd >/dev/null || PATH=$PATH:/usr/sbin
if ! command -v slapd >/dev/null; then
  echo "slapd is not installed (scripts/install-deps.sh installs it)." >&2
  exit 1
fi
if ! command -v openssl >/dev/null; then
  echo "openssl is not installed (scripts/install-deps.sh installs it)." >&2
  exit 1
fi

# A server started by an earlier version of this script has no certificates, and it keeps the
# lock below open: it is stopped first.
if listening "$port" && ! [ -s "$tls/server.crt" ]; then stop_server; fi

exec 9>"$dir.lock"
flock 9
if ready; then exit 0; fi

# Not ready: whatever an earlier server left is of no use.
stop_server
rm -rf "$dir"
mkdir -p "$dir/slapd.d" "$dir/data"
if listening "$port" || listening "$ldaps_port"; then
  echo "Port $port or $ldaps_port is taken by another program." >&2
  exit 1
fi

# The certificates of this server: an authority made now, the server's certificate signed by it.
(
  umask 077
  mkdir -p "$tls"
  cd "$tls"
  made=$(date +%Y%m%d%H%M%S)
  authority() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -keyout "$1.key" -out "$1.crt" -subj "/O=Kalmora tests/CN=$2 $made" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
  }
  authority ca "Test directory CA"
  authority other-ca "Unrelated CA"
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout server.key -out server.csr -subj "/O=Kalmora tests/CN=localhost" 2>/dev/null
  printf '%s\n' 'basicConstraints=CA:FALSE' 'keyUsage=critical,digitalSignature' 'extendedKeyUsage=serverAuth' \
    'subjectAltName=IP:127.0.0.1,DNS:localhost' > server.ext
  openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 3650 -extfile server.ext \
    -out server.crt 2>/dev/null
  rm -f ca.key other-ca.key ca.srl server.csr server.ext
  chmod 644 ca.crt other-ca.crt server.crt
)

uid=$(id -u); gid=$(id -g)
admin="gidNumber=$gid+uidNumber=$uid,cn=peercred,cn=external,cn=auth"
app='^cn=kalmora-app,ou=run-[^,]+,dc=kalmora,dc=test$'
limited='^cn=kalmora-limited,ou=run-[^,]+,dc=kalmora,dc=test$'

cat > "$dir/config.ldif" <<LDIF
dn: cn=config
objectClass: olcGlobal
cn: config
olcPidFile: $dir/slapd.pid
olcArgsFile: $dir/slapd.args
olcLogLevel: none
olcTLSCACertificateFile: $tls/ca.crt
olcTLSCertificateFile: $tls/server.crt
olcTLSCertificateKeyFile: $tls/server.key
olcSizeLimit: size.soft=500 size.hard=500 size.prtotal=unlimited

dn: cn=module{0},cn=config
objectClass: olcModuleList
cn: module{0}
olcModulePath: /usr/lib/ldap
olcModuleLoad: back_mdb

dn: cn=schema,cn=config
objectClass: olcSchemaConfig
cn: schema

include: file:///etc/ldap/schema/core.ldif
include: file:///etc/ldap/schema/cosine.ldif
include: file:///etc/ldap/schema/inetorgperson.ldif
include: file:///etc/ldap/schema/nis.ldif
include: file://$top/tests/support/ldap/adstyle.ldif

dn: olcDatabase={-1}frontend,cn=config
objectClass: olcDatabaseConfig
objectClass: olcFrontendConfig
olcDatabase: {-1}frontend
olcPasswordHash: {SSHA}

dn: olcDatabase={0}config,cn=config
objectClass: olcDatabaseConfig
olcDatabase: {0}config
olcRootDN: $admin

dn: olcDatabase={1}mdb,cn=config
objectClass: olcDatabaseConfig
objectClass: olcMdbConfig
olcDatabase: {1}mdb
olcSuffix: $suffix
olcRootDN: $admin
olcDbDirectory: $dir/data
olcDbMaxSize: 1073741824
olcDbNoSync: TRUE
olcDbIndex: objectClass eq
olcDbIndex: uid,cn,sAMAccountName,memberUid,member eq
olcLimits: dn.regex="$limited" size.soft=500 size.hard=500 size.prtotal=300
olcAccess: to attrs=userPassword,unicodePwd
  by dn.regex="$app" write
  by anonymous auth
  by * none
olcAccess: to *
  by dn.regex="$app" write
  by users read
  by * none
LDIF

slapadd -n 0 -F "$dir/slapd.d" -l "$dir/config.ldif" >/dev/null
printf 'dn: %s\nobjectClass: dcObject\nobjectClass: organization\ndc: kalmora\no: Kalmora tests\n' "$suffix" \
  | slapadd -n 1 -F "$dir/slapd.d" >/dev/null

sock="$dir/ldapi"
# The server does not inherit the lock.
slapd -F "$dir/slapd.d" \
  -h "ldap://127.0.0.1:$port/ ldaps://127.0.0.1:$ldaps_port/ ldapi://$(printf %s "$sock" | sed 's,/,%2F,g')" 9>&-
for _ in $(seq 1 50); do
  ready && exit 0
  sleep 0.2
done
echo "slapd did not start on ports $port and $ldaps_port." >&2
exit 1
