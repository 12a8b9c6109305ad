#!/usr/bin/env bash
# The Debian package as an administrator and a user meet it: made by cpack from the finished
# build, checked by lintian (no errors), installed with apt-get, the installed program started
# by an ordinary user on a virtual display with a fresh home folder (it creates the embedded demo
# database and shows its main window; a second copy opens the same database), then removed.
# Needs root (apt-get, a user made for the test); skipped (77) otherwise.
#   test-package.sh BUILD_DIR SOURCE_DIR
# KALMORA_PACKAGE_SHOT=FILE.png keeps a picture of the screen with both main windows.
set -euo pipefail
build=$1 src=$2
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "test-package: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg-deb cpack xvfb-run xwininfo xprop openssl useradd userdel runuser; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

work=$(mktemp -d /tmp/kalmora-package.XXXXXX)
installed=0
made_user=0
cleanup() {
  if [ $made_user -eq 1 ]; then
    rm -rf "/tmp/kalmora-firebird-$(id -u "$user")"
    userdel "$user" || echo "test-package: removing the test user $user failed" >&2
  fi
  if [ $installed -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q -o DPkg::Lock::Timeout=300 kalmora >"$work/remove.log" 2>&1 \
      || { cat "$work/remove.log" >&2; echo "test-package: removing the package failed" >&2; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The package, from the build as it is.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/kalmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no kalmora_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/kalmora /usr/bin/kalmora-db /usr/lib/kalmora/kalmora /usr/lib/kalmora/libpadeg.so \
            /usr/lib/kalmora/firebird/firebird.conf /usr/lib/kalmora/firebird/intl \
            /usr/lib/kalmora/plugins/ /usr/share/kalmora/db/kalmora-db /usr/share/kalmora/db/demo/generate \
            /usr/share/kalmora/help/index.html /usr/share/kalmora/help/students.html /usr/share/kalmora/history.txt \
            /usr/share/applications/example.ferrand.Kalmora.desktop /usr/share/metainfo/example.ferrand.Kalmora.metainfo.xml \
            /usr/share/icons/hicolor/48x48/apps/kalmora.png /usr/share/icons/hicolor/256x256/apps/kalmora.png \
            /usr/share/icons/hicolor/scalable/apps/kalmora.svg /usr/share/man/man1/kalmora.1.gz \
            /usr/share/doc/kalmora/copyright /usr/share/doc/kalmora/changelog.gz \
            /usr/share/kalmora/update-keys/ /etc/kalmora/update-keys/; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libfbclient2 libqrencode4 libzip4 libldap libssl3 firebird3.0-server-core firebird3.0-utils \
           qt6-qpa-plugins ca-certificates; do
  grep -qF "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# lintian: errors fail, warnings are listed.
if command -v lintian >/dev/null; then
  lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian found errors"; }
  grep -E '^[EW]:' "$work/lintian.log" || echo "lintian: nothing to say"
else
  echo "lintian is not installed: not run"
fi

# The package carries no private key, and no key at all unless one was put into
# packaging/update-keys.
if grep -E '\.(key|pem)$' "$work/contents"; then fail "the package holds a private key"; fi
shipped=$(grep -c '^/usr/share/kalmora/update-keys/.' "$work/contents" || true)
expected=$(find "$src/packaging/update-keys" -maxdepth 1 -name '*.pub' | wc -l)
[ "$shipped" -eq "$expected" ] || fail "the package has $shipped update keys, packaging/update-keys $expected"

# The update descriptor for the package, signed with a key pair made for this run: it names the
# package and its digest, and its signature is the Ed25519 signature of those values with the key.
"$src/packaging/make-update-key.sh" "$work/keys" test >/dev/null
"$src/packaging/make-descriptor.sh" --key "$work/keys/test.key" "$deb" >/dev/null
xml=$work/out/version.xml
version=$(dpkg-deb -f "$deb" Version) digest=$(sha256sum "$deb" | cut -d' ' -f1)
grep -qF "<version>${version%%-*}</version>" "$xml" || fail "version.xml has another version"
grep -qF "<setup>$(basename "$deb")</setup>" "$xml" || fail "version.xml does not name the package"
grep -qF "<sha256>$digest</sha256>" "$xml" || fail "version.xml has another digest"
sed -n 's|.*<signature>\(.*\)</signature>.*|\1|p' "$xml" | base64 -d >"$work/signature" || fail "version.xml has no signature"
printf 'kalmora update descriptor 1\nversion=%s\nsetup=%s\nsha256=%s\n' "${version%%-*}" "$(basename "$deb")" "$digest" \
  >"$work/signed"
openssl pkeyutl -verify -pubin -inkey "$work/keys/test.pub" -rawin -in "$work/signed" -sigfile "$work/signature" \
  >/dev/null || fail "the descriptor's signature does not verify with the public key"

# Installed with apt-get, which brings what it depends on.
(cd "$work/out" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 "./$(basename "$deb")") \
  >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
installed=1
[ "$(readlink -f /usr/bin/kalmora)" = /usr/lib/kalmora/kalmora ] || fail "/usr/bin/kalmora does not lead to the program"
[ -d /usr/share/kalmora/update-keys ] && [ -d /etc/kalmora/update-keys ] || fail "the folders of the update keys are missing"
[ -f /usr/lib/kalmora/firebird/intl/libfbintl.so ] && [ -f /usr/lib/kalmora/firebird/plugins.conf ] \
  || fail "the embedded engine's configuration does not lead to Firebird's files"
# Each output is read whole before it is searched: grep -q stops reading at its match, and the
# writer killed by the closed pipe would fail the pipeline.
version=$(/usr/bin/kalmora --version)
grep -q "^Версия: Velmont Kalmora $(dpkg-deb -f "$deb" Version)\$" <<<"$version" \
  || fail "the installed program tells another version: $(/usr/bin/kalmora --version | head -1)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/example.ferrand.Kalmora.desktop || fail "the desktop entry is not valid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/example.ferrand.Kalmora.metainfo.xml >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "the AppStream data is not valid"; }
fi

# The scheduled backup.
# Its service and timer are in the package, valid (systemd-analyze verify) and not enabled; its
# settings are conffiles and the password file only root reads; the database tool has the backup
# commands and their help.
for path in /lib/systemd/system/kalmora-backup.service /lib/systemd/system/kalmora-backup.timer \
            /etc/kalmora/backup.conf /etc/kalmora/backup.password /usr/share/doc/kalmora/backups.md \
            /usr/share/kalmora/db/backup/commands.sh; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
for conffile in /etc/kalmora/backup.conf /etc/kalmora/backup.password; do
  grep -qxF "$conffile" <<<"$(dpkg-deb -I "$deb" conffiles)" || fail "$conffile is not a conffile"
done
[ "$(stat -c %a:%U:%G /etc/kalmora/backup.password)" = 600:root:root ] \
  || fail "/etc/kalmora/backup.password is $(stat -c %a:%U:%G /etc/kalmora/backup.password), not 600:root:root"
if command -v systemd-analyze >/dev/null; then
  analyze=(systemd-analyze verify)
  command -v man >/dev/null || analyze+=(--man=no)
  "${analyze[@]}" /lib/systemd/system/kalmora-backup.service /lib/systemd/system/kalmora-backup.timer \
    >"$work/units.log" 2>&1 || { cat "$work/units.log" >&2; fail "the backup's unit files are not valid"; }
  echo "systemd-analyze verify: the backup's service and timer are valid"
else
  echo "systemd-analyze is not installed: the unit files are not verified"
fi
for wants in /etc/systemd/system/timers.target.wants/kalmora-backup.timer \
             /etc/systemd/system/multi-user.target.wants/kalmora-backup.service; do
  [ ! -e "$wants" ] || fail "the package enabled $(basename "$wants")"
done
grep -q '^ExecStart=/usr/bin/kalmora-db scheduled-backup ' /lib/systemd/system/kalmora-backup.service \
  || fail "the service does not run kalmora-db scheduled-backup"
grep -q 'kalmora-db restore' <<<"$(/usr/bin/kalmora-db --help)" || fail "kalmora-db --help does not name restore"
grep -q 'scheduled-backup' <<<"$(zcat /usr/share/man/man1/kalmora-db.1.gz)" || fail "the manual page of kalmora-db lacks the backups"

# The installed program as an ordinary user of the office starts it from the menu: a user made
# for this test (not root, not in the group firebird), a fresh home folder, the default (embedded
# demo) database, a virtual display of the user's own. Two copies at once, each title once
# (desktop-session.sh). The user's files and the user go afterwards.
user=kwpkg$$
useradd --no-create-home --no-user-group --gid nogroup --shell /usr/sbin/nologin "$user" \
  || fail "cannot make the test user $user"
made_user=1
uid=$(id -u "$user")
if grep -qw firebird <<<"$(id -nG "$user")"; then fail "the test user is in the group firebird"; fi
chmod 711 "$work"
session=$work/session
mkdir -p "$session/home"
cp "$src/tests/package/desktop-session.sh" "$session/"
chown -R "$user:nogroup" "$session"
runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$session/home" LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$session/desktop-session.sh" /usr/bin/kalmora "$session/home" \
  "${KALMORA_PACKAGE_SHOT:+$session/shot.png}" \
  || fail "the installed program did not show two main windows for an ordinary user"
[ -n "${KALMORA_PACKAGE_SHOT:-}" ] && [ -f "$session/shot.png" ] && cp "$session/shot.png" "$KALMORA_PACKAGE_SHOT"
# The embedded engine's lock folder is the user's own.
lock=/tmp/kalmora-firebird-$uid
[ "$(stat -c '%U %a' "$lock" 2>/dev/null)" = "$user 700" ] || fail "the lock folder $lock is not the user's own: $(stat -c '%U %a' "$lock" 2>&1)"
echo "installed, started by an ordinary user twice, removed"
