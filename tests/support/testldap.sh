#!/usr/bin/env bash
# Adds (setup) or removes (cleanup) the directory subtree of one test run on the local slapd
# (scripts/start-slapd.sh starts it when it is not running).
#   testldap.sh setup STATEFILE
#   testldap.sh cleanup STATEFILE
# The subtree ou=run-XXXX,dc=kalmora,dc=test holds two account bases, one per schema kind:
#   ou=ad     users and groups in the domain's form (sAMAccountName, userAccountControl, member)
#   ou=posix  RFC 2307 accounts and groups (uid, posixAccount, posixGroup with memberUid)
# each with 520 ordinary accounts, one machine account, one account with a known password and the
# groups inet_users, stud, Students and Sotrudniki; and the two binds the program's tests use:
# cn=kalmora-app (writes accounts, reads at most 500 entries a search, pages without limit) and
# cn=kalmora-limited (paged results cut at 300 entries). Their password is made for the run and
# written with the rest into STATEFILE (KEY=VALUE lines, readable by the owner only), with the
# server's addresses (StartTLS and ldaps) and the certificate authority that signed its
# certificate (and another one that did not).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
action=$1; state=$2
port=${KALMORA_SLAPD_PORT:-3890}
ldaps_port=${KALMORA_SLAPD_LDAPS_PORT:-$((port + 2470))}
dir=${KALMORA_SLAPD_DIR:-/tmp/kalmora-slapd}
ldapi="ldapi://$(printf %s "$dir/ldapi" | sed 's,/,%2F,g')"
suffix="dc=kalmora,dc=test"
accounts=520

admin() { "$@" -Q -Y EXTERNAL -H "$ldapi"; }

case $action in
setup)
  "$top/scripts/start-slapd.sh" "$port"
  run="run-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  base="ou=$run,$suffix"
  password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  hash=$(slappasswd -s "$password" 2>/dev/null || /usr/sbin/slappasswd -s "$password")
  seed=$(mktemp)
  trap 'rm -f "$seed"' EXIT
  {
    printf 'dn: %s\nobjectClass: organizationalUnit\nou: %s\n\n' "$base" "$run"
    for who in kalmora-app kalmora-limited; do
      printf 'dn: cn=%s,%s\nobjectClass: organizationalRole\nobjectClass: simpleSecurityObject\ncn: %s\nuserPassword: %s\n\n' \
        "$who" "$base" "$who" "$hash"
    done
    for kind in ad posix; do
      printf 'dn: ou=%s,%s\nobjectClass: organizationalUnit\nou: %s\n\n' "$kind" "$base" "$kind"
      printf 'dn: ou=people,ou=%s,%s\nobjectClass: organizationalUnit\nou: people\n\n' "$kind" "$base"
      printf 'dn: ou=groups,ou=%s,%s\nobjectClass: organizationalUnit\nou: groups\n\n' "$kind" "$base"
    done
    known=$(slappasswd -s 'Known7pass' 2>/dev/null || /usr/sbin/slappasswd -s 'Known7pass')
    # Domain-style accounts: every tenth one disabled (still an ordinary account), one machine.
    for i in $(seq 1 $accounts); do
      n=$(printf 'ad_user_%03d' "$i"); uac=512; ((i % 10 == 0)) && uac=514
      printf 'dn: cn=%s,ou=people,ou=ad,%s\nobjectClass: user\ncn: %s\nsn: Фамилия%d\nsAMAccountName: %s\nuserAccountControl: %d\ndisplayName: Фамилия%d Имя Отчество\n\n' \
        "$n" "$base" "$n" "$i" "$n" "$uac" "$i"
    done
    printf 'dn: cn=PC01,ou=people,ou=ad,%s\nobjectClass: user\ncn: PC01\nsn: PC01\nsAMAccountName: PC01$\nuserAccountControl: 4096\n\n' "$base"
    printf 'dn: cn=old_account,ou=people,ou=ad,%s\nobjectClass: user\ncn: old_account\nsn: Старый\nsAMAccountName: old_account\nuserAccountControl: 512\nuserPassword: %s\n\n' "$base" "$known"
    for g in inet_users stud Students Sotrudniki; do
      printf 'dn: cn=%s,ou=groups,ou=ad,%s\nobjectClass: group\ncn: %s\nsAMAccountName: %s\ngroupType: -2147483646\n\n' "$g" "$base" "$g" "$g"
    done
    # RFC 2307 accounts and groups.
    for i in $(seq 1 $accounts); do
      n=$(printf 'px_user_%03d' "$i")
      printf 'dn: uid=%s,ou=people,ou=posix,%s\nobjectClass: inetOrgPerson\nobjectClass: posixAccount\nuid: %s\ncn: Фамилия%d Имя Отчество\nsn: Фамилия%d\nuidNumber: %d\ngidNumber: 100\nhomeDirectory: /home/%s\n\n' \
        "$n" "$base" "$n" "$i" "$i" $((20000 + i)) "$n"
    done
    printf 'dn: uid=pc01$,ou=people,ou=posix,%s\nobjectClass: account\nobjectClass: posixAccount\nuid: pc01$\ncn: pc01$\nuidNumber: 29999\ngidNumber: 515\nhomeDirectory: /dev/null\n\n' "$base"
    printf 'dn: uid=old_account,ou=people,ou=posix,%s\nobjectClass: inetOrgPerson\nobjectClass: posixAccount\nuid: old_account\ncn: Старый\nsn: Старый\nuidNumber: 21000\ngidNumber: 100\nhomeDirectory: /home/old_account\nuserPassword: %s\n\n' "$base" "$known"
    gid=3000
    for g in inet_users stud Students Sotrudniki; do
      gid=$((gid + 1))
      printf 'dn: cn=%s,ou=groups,ou=posix,%s\nobjectClass: posixGroup\ncn: %s\ngidNumber: %d\n\n' "$g" "$base" "$g" "$gid"
    done
  } > "$seed"
  admin ldapadd -c -f "$seed" >/dev/null
  mkdir -p "$(dirname "$state")"
  umask 077
  {
    echo "URI=ldap://127.0.0.1:$port"
    echo "LDAPS_URI=ldaps://127.0.0.1:$ldaps_port"
    echo "CA_FILE=$dir/tls/ca.crt"
    echo "OTHER_CA_FILE=$dir/tls/other-ca.crt"
    echo "BASE=$base"
    echo "APP_DN=cn=kalmora-app,$base"
    echo "LIMITED_DN=cn=kalmora-limited,$base"
    echo "PASSWORD=$password"
    echo "KNOWN_PASSWORD=Known7pass"
    echo "ACCOUNTS=$accounts"
  } > "$state"
  ;;
cleanup)
  [ -f "$state" ] || exit 0
  base=$(sed -n 's/^BASE=//p' "$state")
  case $base in
    ou=run-*,"$suffix") admin ldapdelete -r "$base" >/dev/null 2>&1 || true ;;
  esac
  rm -f "$state"
  ;;
*) echo "usage: testldap.sh setup|cleanup STATEFILE" >&2; exit 2 ;;
esac
