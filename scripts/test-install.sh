#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix, runs the installed program headless from another
# folder, validates the desktop entry and the AppStream metainfo, checks the Debian package's
# file list (manual pages and guide pages included) and runs lintian on it.
#   scripts/test-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The installed program, started from a folder that holds nothing of it.
mkdir "$tmp/home"
cd "$tmp/home"
printf 'wait 500\nsnap main.png\nkey Esc\n' > script.txt
status=0
"$prefix/bin/quillkey-replay" script.txt >out.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat out.txt >&2; fail "installed program exited with $status"; }
[ -s main.png ] || fail "no snapshot of the main screen"
[ "$(stat -c %s KEYRIX.DAT 2>/dev/null)" = 55 ] || fail "settings not written into the working folder"
[ "$(stat -c %s USER.DAT 2>/dev/null)" = 124 ] || fail "USER.DAT not written into the working folder"
[ ! -e VOLUME.DAT ] || fail "VOLUME.DAT was created although the installed one was found"

# Started from the desktop entry: the learner's files go to $XDG_DATA_HOME/quillkey (made on the
# first start), or ~/.local/share/quillkey without it; nothing is left in the working folder.
grep -qx 'Exec=env QUILLKEY_LAUNCHER=desktop quillkey' "$prefix/share/applications/quillkey.desktop" ||
  fail "desktop entry does not mark its start"
mkdir "$tmp/menu"
cd "$tmp/menu"
cp ../home/script.txt .
QUILLKEY_LAUNCHER=desktop XDG_DATA_HOME="$tmp/xdg" "$prefix/bin/quillkey-replay" script.txt >out.txt 2>&1 ||
  { cat out.txt >&2; fail "desktop start exited with $?"; }
[ "$(stat -c %s "$tmp/xdg/quillkey/USER.DAT" 2>/dev/null)" = 124 ] || fail "USER.DAT not in \$XDG_DATA_HOME/quillkey"
[ -s "$tmp/xdg/quillkey/KEYRIX.DAT" ] || fail "settings not in \$XDG_DATA_HOME/quillkey"
[ ! -e USER.DAT ] && [ ! -e KEYRIX.DAT ] || fail "a desktop start wrote into its working folder"
mkdir "$tmp/fakehome"
env -u XDG_DATA_HOME HOME="$tmp/fakehome" QUILLKEY_LAUNCHER=desktop "$prefix/bin/quillkey-replay" script.txt >out.txt 2>&1 ||
  { cat out.txt >&2; fail "desktop start without XDG_DATA_HOME exited with $?"; }
[ -s "$tmp/fakehome/.local/share/quillkey/USER.DAT" ] || fail "USER.DAT not in ~/.local/share/quillkey"

desktop-file-validate "$prefix/share/applications/quillkey.desktop" || fail "desktop entry"
metainfo=$prefix/share/metainfo/invalid.quillkey.Quillkey.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.txt" 2>&1 ||
  { cat "$tmp/appstream.txt" >&2; fail "AppStream metainfo"; }
appstreamcli validate-tree --no-net "$prefix" >"$tmp/appstream.txt" 2>&1 ||
  { cat "$tmp/appstream.txt" >&2; fail "AppStream metainfo in the installed tree"; }
# Every screenshot the metainfo names is one the project's screenshot script took.
for shot in $(grep -o 'screenshots/[a-z-]*\.png' "$metainfo"); do
  [ -s "$here/packaging/$shot" ] || fail "the metainfo names $shot, which packaging/ lacks"
done
for page in quillkey quillkey-replay quillkey-journal; do
  man -l "$prefix/share/man/man6/$page.6.gz" >/dev/null 2>"$tmp/man.txt" && [ ! -s "$tmp/man.txt" ] ||
    { cat "$tmp/man.txt" >&2; fail "manual page $page(6)"; }
done

# The package: every installed part is in it, under /usr.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >/dev/null
deb=$(ls "$tmp"/pkg/quillkey_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' > "$tmp/files.txt"
for f in ./usr/bin/quillkey ./usr/bin/quillkey-replay ./usr/bin/quillkey-journal \
         ./usr/share/quillkey/LESSON.GXL \
         ./usr/share/quillkey/FONT.VGA ./usr/share/quillkey/EGAVGA.GXL \
         ./usr/share/quillkey/VOLUME.DAT ./usr/share/applications/quillkey.desktop \
         ./usr/share/icons/hicolor/scalable/apps/quillkey.svg \
         ./usr/share/icons/hicolor/48x48/apps/quillkey.png \
         ./usr/share/doc/quillkey/copyright ./usr/share/doc/quillkey/ROM_FONT_LICENSE.txt \
         ./usr/share/doc/quillkey/changelog.gz ./usr/share/man/man6/quillkey.6.gz \
         ./usr/share/man/man6/quillkey-replay.6.gz ./usr/share/man/man6/quillkey-journal.6.gz \
         ./usr/share/metainfo/invalid.quillkey.Quillkey.metainfo.xml \
         $(cd "$here" && for page in docs/*.md; do [ -e "$page" ] && echo "./usr/share/doc/quillkey/${page#docs/}"; done); do
  grep -qxF "$f" "$tmp/files.txt" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libsdl2*) ;; *) fail "Depends lacks SDL: $depends" ;; esac
case "$depends" in *libsqlite3*) ;; *) fail "Depends lacks SQLite: $depends" ;; esac
case "$depends" in *-dev*) fail "Depends names a -dev package: $depends" ;; esac
# Lintian: no error or warning (the overrides the package ships say why each left one stays).
lintian --fail-on error,warning "$deb" >"$tmp/lintian.txt" 2>&1 || { cat "$tmp/lintian.txt" >&2; fail "lintian"; }
grep -E '^[EW]: ' "$tmp/lintian.txt" && fail "lintian tags"
# The programs are built with Debian's hardening flags (cmake/hardening.cmake): lintian finds
# no hardening feature missing, fortified functions included.
lintian --display-info "$deb" 2>/dev/null | grep -E '^I: .*hardening-' && fail "hardening missing"
true
